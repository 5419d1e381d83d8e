#include "module/callback.hpp"
#include "module/conversions.hpp"
#include "module/guard_scope.hpp"
#include <csetjmp>
#include <stdexcept>
#include <thread>

namespace skarvel {

    namespace {

        // The library is loaded, hence initialised, by R's main thread.
        const std::thread::id rMainThread = std::this_thread::get_id();

        // R may only be touched from its main thread; QuantLib's OpenMP
        // workers must get a C++ error instead.
        void requireRMainThread() {
            if (std::this_thread::get_id() != rMainThread)
                throw std::runtime_error(
                    "an R function was called from a thread other than R's main thread");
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
            static SEXP message = baseBinding("conditionMessage");
            static SEXP asCharacter = baseBinding("as.character");
            Rcpp::Shield<SEXP> inner(Rf_lang2(message, condition));
            Rcpp::Shield<SEXP> call(Rf_lang2(asCharacter, inner));
            Rcpp::Shield<SEXP> text(Rcpp::Rcpp_fast_eval(call, R_GlobalEnv));
            if (TYPEOF(text) != STRSXP || Rf_xlength(text) == 0)
                return std::string();
            return CHAR(STRING_ELT(text, 0));
        }

        // What a guarded call gave, read as the per-call guard reads it: an
        // error or interrupt condition is raised natively (as pending on
        // `pendingJump` when an R jump waits for the C++ frames to unwind),
        // anything else is the function's value.
        double resultOf(SEXP value, SEXP pendingJump) {
            Rcpp::Shield<SEXP> held(value);
            if (inherits(value, "condition")) {
                if (inherits(value, "error")) {
                    std::string message = conditionMessage(value);
                    if (pendingJump != nullptr)
                        throw PendingEvalError(std::move(message), pendingJump);
                    throw EvalError(std::move(message));
                }
                if (inherits(value, "interrupt")) {
                    if (pendingJump != nullptr)
                        throw PendingInterrupt(pendingJump);
                    throw Rcpp::internal::InterruptedException();
                }
            }
            return scalarAsDouble(value);
        }

        // Per-call guard, for callbacks made where no entry guard can take
        // their conditions: tryCatch(evalq(call, globalenv()),
        // error = identity, interrupt = identity) in the global environment.
        double perCallGuardedCall(SEXP call) {
            static SEXP tryCatch = baseBinding("tryCatch");
            static SEXP evalq = baseBinding("evalq");
            SEXP identity = identityFunction();
            Rcpp::Shield<SEXP> evaluation(Rf_lang3(evalq, call, R_GlobalEnv));
            Rcpp::Shield<SEXP> guarded(
                Rf_lang4(tryCatch, evaluation, identity, identity));
            SET_TAG(CDDR(guarded), Rf_install("error"));
            SET_TAG(CDR(CDDR(guarded)), Rf_install("interrupt"));
            return resultOf(Rcpp::Rcpp_fast_eval(guarded, R_GlobalEnv), nullptr);
        }

        SEXP evaluateInGlobalEnv(void* call) {
            return Rf_eval(static_cast<SEXP>(call), R_GlobalEnv);
        }

        void jumpBack(void* buffer, Rboolean jump) {
            if (jump)
                std::longjmp(*static_cast<std::jmp_buf*>(buffer), 1);
        }

        // The call under unwind protection with the entry's token; nullptr if
        // R jumped out of it. Only plain data lives in this frame, as the
        // jump back to setjmp requires.
        SEXP evaluateUnderScope(GuardScope& scope, SEXP call) {
            std::jmp_buf buffer;
            scope.inCallback = true;
            if (setjmp(buffer)) {
                scope.inCallback = false;
                return nullptr;
            }
            SEXP value = R_UnwindProtect(&evaluateInGlobalEnv, call, &jumpBack,
                                         &buffer, scope.token());
            scope.inCallback = false;
            return value;
        }

        // Fast path: the entry's handler takes an error or interrupt of the
        // call; any other jump (a warning or restart handled outside the
        // entry) crosses the C++ frames as Rcpp's long jump and resumes at
        // the entry.
        double scopeGuardedCall(GuardScope& scope, SEXP call) {
            SEXP value = evaluateUnderScope(scope, call);
            if (value != nullptr)
                return resultOf(value, nullptr);
            SEXP taken = VECTOR_ELT(scope.cells, 1);
            if (taken == R_NilValue) {
                R_PreserveObject(scope.token());
                throw Rcpp::LongjumpException(scope.token());
            }
            Rcpp::Shield<SEXP> condition(taken);
            SET_VECTOR_ELT(scope.cells, 1, R_NilValue);
            return resultOf(condition, scope.token());
        }

        double guardedCall(SEXP call) {
            GuardScope* scope = innermostGuardScope();
            if (scope == nullptr || scope->inCallback)
                return perCallGuardedCall(call);
            return scopeGuardedCall(*scope, call);
        }
    }

    double callR(SEXP f, double t) {
        requireRMainThread();
        Rcpp::Shield<SEXP> call(Rf_lang2(f, Rf_ScalarReal(t)));
        return guardedCall(call);
    }

    double callR(SEXP f, double t, double s) {
        requireRMainThread();
        Rcpp::Shield<SEXP> time(Rf_ScalarReal(t));
        Rcpp::Shield<SEXP> call(Rf_lang3(f, time, Rf_ScalarReal(s)));
        return guardedCall(call);
    }
}
