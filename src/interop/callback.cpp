#include "interop/callback.hpp"
#include "interop/conversions.hpp"
#include "interop/guard_scope.hpp"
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
            if (!onRMainThread())
                throw std::runtime_error(
                    "an R function was called from a thread other than R's main thread");
        }

        SEXP identityFunction() {
            static SEXP identity = baseBinding("identity");
            if (identity == R_NilValue)
                Rcpp::stop("Failed to find 'base::identity()'");
            return identity;
        }

        struct Inheritance {
            SEXP x;
            const char* what;
        };

        SEXP inheritsFrom(void* data) {
            const auto* test = static_cast<Inheritance*>(data);
            return Rf_ScalarLogical(Rf_inherits(test->x, test->what));
        }

        // The class of an S4 object is looked up by R code, so the test is
        // unwind-protected; a plain value has no class to test.
        bool inherits(SEXP x, const char* what) {
            if (!OBJECT(x))
                return false;
            Inheritance test{x, what};
            return LOGICAL_ELT(Rcpp::unwindProtect(&inheritsFrom, &test), 0) != 0;
        }

        struct MessageOf {
            SEXP message, asCharacter, condition;
        };

        SEXP evaluateMessage(void* data) {
            const auto* m = static_cast<MessageOf*>(data);
            SEXP inner = PROTECT(Rf_lang2(m->message, m->condition));
            SEXP call = PROTECT(Rf_lang2(m->asCharacter, inner));
            SEXP text = Rf_eval(call, R_GlobalEnv);
            UNPROTECT(2);
            return text;
        }

        // The message as R prints it: as.character(conditionMessage(c)), its
        // first element, "" if empty. A message of NULL or a number is not
        // text, and reading it as text would raise an R error across the C++
        // frames (or, for character(0), read past the vector's end).
        std::string conditionMessage(SEXP condition) {
            static SEXP message = baseBinding("conditionMessage");
            static SEXP asCharacter = baseBinding("as.character");
            MessageOf m{message, asCharacter, condition};
            Rcpp::Shield<SEXP> text(Rcpp::unwindProtect(&evaluateMessage, &m));
            if (TYPEOF(text) != STRSXP || Rf_xlength(text) == 0)
                return std::string();
            return firstString(text);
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

        // f(t) or f(t, s): the call is made where it is evaluated, under
        // unwind protection, since allocating it can fail with an R error.
        struct Callback {
            SEXP f;
            int arity;
            double t, s;
        };

        SEXP callOf(const Callback& callback) {
            SEXP time = PROTECT(Rf_ScalarReal(callback.t));
            SEXP call = callback.arity == 1
                ? Rf_lang2(callback.f, time)
                : Rf_lang3(callback.f, time, Rf_ScalarReal(callback.s));
            UNPROTECT(1);
            return call;
        }

        SEXP evaluateInGlobalEnv(void* callback) {
            SEXP call = PROTECT(callOf(*static_cast<Callback*>(callback)));
            SEXP value = Rf_eval(call, R_GlobalEnv);
            UNPROTECT(1);
            return value;
        }

        struct PerCallGuard {
            const Callback& callback;
            SEXP tryCatch, evalq, identity;
        };

        SEXP evaluatePerCallGuarded(void* data) {
            const auto* guard = static_cast<PerCallGuard*>(data);
            SEXP call = PROTECT(callOf(guard->callback));
            SEXP evaluation = PROTECT(Rf_lang3(guard->evalq, call, R_GlobalEnv));
            SEXP guarded = PROTECT(
                Rf_lang4(guard->tryCatch, evaluation, guard->identity, guard->identity));
            SET_TAG(CDDR(guarded), Rf_install("error"));
            SET_TAG(CDR(CDDR(guarded)), Rf_install("interrupt"));
            SEXP value = Rf_eval(guarded, R_GlobalEnv);
            UNPROTECT(3);
            return value;
        }

        // Per-call guard, for callbacks made where no entry guard can take
        // their conditions: tryCatch(evalq(call, globalenv()),
        // error = identity, interrupt = identity) in the global environment.
        double perCallGuardedCall(const Callback& callback) {
            static SEXP tryCatch = baseBinding("tryCatch");
            static SEXP evalq = baseBinding("evalq");
            PerCallGuard guard{callback, tryCatch, evalq, identityFunction()};
            return resultOf(Rcpp::unwindProtect(&evaluatePerCallGuarded, &guard), nullptr);
        }

        void jumpBack(void* buffer, Rboolean jump) {
            if (jump)
                std::longjmp(*static_cast<std::jmp_buf*>(buffer), 1);
        }

        // The call under unwind protection with the entry's token; nullptr if
        // R jumped out of it. Only plain data lives in this frame, as the
        // jump back to setjmp requires.
        SEXP evaluateUnderScope(GuardScope& scope, Callback& callback) {
            std::jmp_buf buffer;
            scope.inCallback = true;
            if (setjmp(buffer)) {
                scope.inCallback = false;
                return nullptr;
            }
            SEXP value = R_UnwindProtect(&evaluateInGlobalEnv, &callback, &jumpBack,
                                         &buffer, scope.token());
            scope.inCallback = false;
            return value;
        }

        // Fast path: the entry's handler takes an error or interrupt of the
        // call; any other jump (a warning or restart handled outside the
        // entry) crosses the C++ frames as Rcpp's long jump and resumes at
        // the entry.
        double scopeGuardedCall(GuardScope& scope, Callback& callback) {
            SEXP value = evaluateUnderScope(scope, callback);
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

        double guardedCall(Callback callback) {
            requireRMainThread();
            GuardScope* scope = innermostGuardScope();
            if (scope == nullptr || scope->inCallback)
                return perCallGuardedCall(callback);
            return scopeGuardedCall(*scope, callback);
        }
    }

    bool onRMainThread() {
        return std::this_thread::get_id() == rMainThread;
    }

    double callR(SEXP f, double t) {
        return guardedCall({f, 1, t, 0.0});
    }

    double callR(SEXP f, double t, double s) {
        return guardedCall({f, 2, t, s});
    }
}
