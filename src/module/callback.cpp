#include "module/callback.hpp"
#include "module/conversions.hpp"

namespace skarvel {

    namespace {

        SEXP baseBinding(const char* name) {
            SEXP value = Rf_findVarInFrame(R_BaseNamespace, Rf_install(name));
            if (value == R_UnboundValue)
                return R_NilValue;
            if (TYPEOF(value) == PROMSXP)
                value = Rf_eval(value, R_BaseEnv);
            return value;
        }

        SEXP baseFunction(const char* name) {
            return baseBinding(name);
        }

        SEXP identityFunction() {
            static SEXP identity = baseBinding("identity");
            if (identity == R_NilValue)
                Rcpp::stop("Failed to find 'base::identity()'");
            return identity;
        }

        bool inherits(SEXP x, const char* what) {
            return Rf_inherits(x, what);
        }

        // The message as R prints it: as.character(conditionMessage(c)), its
        // first element, "" if empty. A message of NULL or a number is not
        // text, and reading it as text would raise an R error across the C++
        // frames (or, for character(0), read past the vector's end).
        std::string conditionMessage(SEXP condition) {
            static SEXP message = baseFunction("conditionMessage");
            static SEXP asCharacter = baseFunction("as.character");
            Rcpp::Shield<SEXP> inner(Rf_lang2(message, condition));
            Rcpp::Shield<SEXP> call(Rf_lang2(asCharacter, inner));
            Rcpp::Shield<SEXP> text(Rcpp::Rcpp_fast_eval(call, R_GlobalEnv));
            if (TYPEOF(text) != STRSXP || Rf_xlength(text) == 0)
                return std::string();
            return CHAR(STRING_ELT(text, 0));
        }

        // tryCatch(evalq(call, globalenv()), error = identity,
        //          interrupt = identity), evaluated in the global environment.
        SEXP evaluateUnderTryCatch(SEXP call) {
            static SEXP tryCatch = baseFunction("tryCatch");
            static SEXP evalq = baseFunction("evalq");
            SEXP identity = identityFunction();
            Rcpp::Shield<SEXP> evaluation(Rf_lang3(evalq, call, R_GlobalEnv));
            Rcpp::Shield<SEXP> guarded(
                Rf_lang4(tryCatch, evaluation, identity, identity));
            SET_TAG(CDDR(guarded), Rf_install("error"));
            SET_TAG(CDR(CDDR(guarded)), Rf_install("interrupt"));
            return Rcpp::Rcpp_fast_eval(guarded, R_GlobalEnv);
        }

        double guardedCall(SEXP call) {
            Rcpp::Shield<SEXP> value(evaluateUnderTryCatch(call));
            if (inherits(value, "condition")) {
                if (inherits(value, "error"))
                    throw EvalError(conditionMessage(value));
                if (inherits(value, "interrupt"))
                    throw Rcpp::internal::InterruptedException();
            }
            return scalarAsDouble(value);
        }
    }

    double callR(SEXP f, double t) {
        Rcpp::Shield<SEXP> call(Rf_lang2(f, Rf_ScalarReal(t)));
        return guardedCall(call);
    }

    double callR(SEXP f, double t, double s) {
        Rcpp::Shield<SEXP> time(Rf_ScalarReal(t));
        Rcpp::Shield<SEXP> call(Rf_lang3(f, time, Rf_ScalarReal(s)));
        return guardedCall(call);
    }
}
