/*
 * Builds the R condition that stands for a C++ exception: the exception's type decides the first
 * class, its what() the message. The base lookups also serve the callbacks and the call to stop
 * that raises the condition.
 */
#include "interop/errors.hpp"
#include "market/input_error.hpp"
#include <typeinfo>

namespace skarvel {

    namespace {

        std::string conditionClassOf(const std::exception& e) {
            if (const auto* classed = dynamic_cast<const RClassedError*>(&e))
                return classed->rClass();
            // Tested after RClassedError, whose own class name wins; a type matching neither gets
            // its demangled C++ name.
            if (dynamic_cast<const InputError*>(&e))
                return "Rcpp::exception";
            const char* name = typeid(e).name();
            if (*name == '*')
                ++name;
            return ::demangle(name);
        }
    }

    SEXP baseBinding(const char* name) {
        // forcing a lazily loaded binding runs R code: unwind-protected
        return Rcpp::unwindProtect(
            [](void* data) {
                SEXP value = Rf_findVarInFrame(R_BaseNamespace,
                                               Rf_install(static_cast<const char*>(data)));
                if (value == R_UnboundValue)
                    return R_NilValue;
                if (TYPEOF(value) == PROMSXP)
                    value = Rf_eval(value, R_BaseEnv);
                return value;
            },
            const_cast<char*>(name));
    }

    SEXP baseStop() {
        // Looked up once, at the first successful call; the base namespace keeps the function
        // reachable, so it needs no protection here.
        static SEXP stop = baseBinding("stop");
        return stop;
    }

    SEXP conditionFromException(const std::exception& e) {
        Rcpp::Shield<SEXP> classes(Rf_allocVector(STRSXP, 4));
        // Most specific class first; "error" near the end is what lets a plain tryCatch(error = )
        // take the condition.
        SET_STRING_ELT(classes, 0, Rf_mkChar(conditionClassOf(e).c_str()));
        SET_STRING_ELT(classes, 1, Rf_mkChar("C++Error"));
        SET_STRING_ELT(classes, 2, Rf_mkChar("error"));
        SET_STRING_ELT(classes, 3, Rf_mkChar("condition"));
        Rcpp::Shield<SEXP> call(get_last_call());
        Rcpp::Shield<SEXP> cppstack(rcpp_get_stack_trace());
        SEXP condition = make_condition(e.what(), call, cppstack, classes);
        // Cleared so that a later condition does not carry this trace.
        rcpp_set_stack_trace(R_NilValue);
        return condition;
    }
}
