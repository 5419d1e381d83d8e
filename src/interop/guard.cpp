#include "interop/guard.hpp"
#include "interop/guard_scope.hpp"
#include <R_ext/Parse.h>
#include <R_ext/Rdynload.h>

namespace skarvel {

    namespace {

        GuardScope* innermost = nullptr;

        // The scope of an entry together with the body it runs; the external
        // pointer handed to R points here.
        struct Entry {
            GuardScope scope;
            void (*body)(void*);
            void* data;
        };

        // Makes `scope` the innermost for the lifetime of this object.
        class ActiveScope {
          public:
            explicit ActiveScope(GuardScope& scope) : scope_(scope) {
                scope.outer = innermost;
                innermost = &scope;
            }
            ~ActiveScope() { innermost = scope_.outer; }
            ActiveScope(const ActiveScope&) = delete;
            ActiveScope& operator=(const ActiveScope&) = delete;

          private:
            GuardScope& scope_;
        };

        // Clears the external pointer when the entry's frame goes, so that an
        // R object outliving the entry never reaches a dead scope.
        class ExternalPointerRelease {
          public:
            explicit ExternalPointerRelease(SEXP xp) : xp_(xp) {}
            ~ExternalPointerRelease() { R_ClearExternalPtr(xp_); }
            ExternalPointerRelease(const ExternalPointerRelease&) = delete;
            ExternalPointerRelease& operator=(const ExternalPointerRelease&) = delete;

          private:
            SEXP xp_;
        };

        Entry* entryOf(SEXP xp) {
            return static_cast<Entry*>(R_ExternalPtrAddr(xp));
        }

        // The body with every exception caught: returns the token of the R
        // jump to resume once the C++ frames are gone, or nullptr.
        SEXP runBody(Entry& entry) {
            GuardScope& scope = entry.scope;
            try {
                entry.body(entry.data);
            } catch (const PendingEvalError& e) {
                scope.outcome = GuardScope::Outcome::Error;
                scope.message = e.what();
                return e.token;
            } catch (const PendingInterrupt& e) {
                scope.outcome = GuardScope::Outcome::Interrupt;
                return e.token;
            } catch (const Rcpp::LongjumpException& e) {
                R_ReleaseObject(e.token);
                return e.token;
            } catch (...) {
                scope.exception = std::current_exception();
            }
            return nullptr;
        }

        // .Call-ed by the handler closure. Its frame holds no C++ object, so
        // the R jump may resume from here. R code can call it again with the
        // handler's arguments after the entry has ended: the pointer is
        // cleared by then, and there is nothing to run.
        SEXP bodyRoutine(SEXP xp) {
            Entry* entry = entryOf(xp);
            if (entry == nullptr)
                return R_NilValue;
            SEXP jump = runBody(*entry);
            if (jump != nullptr)
                R_ContinueUnwind(jump);
            return R_NilValue;
        }

        // The calling handler for errors and interrupts: takes the condition
        // only while a fast-path callback of this entry runs; otherwise R
        // goes on to the next handler as if this one did not exist.
        SEXP takeRoutine(SEXP xp, SEXP condition) {
            Entry* entry = entryOf(xp);
            if (entry == nullptr || !entry->scope.inCallback)
                return Rf_ScalarLogical(FALSE);
            SET_VECTOR_ELT(entry->scope.cells, 1, condition);
            return Rf_ScalarLogical(TRUE);
        }

        // A routine handed to .Call as a native symbol: no registration, no
        // lookup by name.
        SEXP nativeSymbol(DL_FUNC routine) {
            SEXP xp = R_MakeExternalPtrFn(routine, Rf_install("native symbol"),
                                          R_NilValue);
            R_PreserveObject(xp);
            return xp;
        }

        // A taken condition ends the handler's frame by a return from it,
        // which the callback's unwind protection intercepts first.
        const char* const handlerSource =
            "function(xp, body, take) {\n"
            "    frame <- environment()\n"
            "    handler <- function(condition)\n"
            "        if (.Call(take, xp, condition))\n"
            "            do.call(\"return\", list(NULL), envir = frame)\n"
            "    withCallingHandlers(.Call(body, xp), error = handler,\n"
            "                        interrupt = handler)\n"
            "}";

        SEXP compiledHandler(void*) {
            SEXP text = PROTECT(Rf_mkString(handlerSource));
            ParseStatus status;
            SEXP parsed = PROTECT(R_ParseVector(text, 1, &status, R_NilValue));
            SEXP closure = PROTECT(Rf_eval(VECTOR_ELT(parsed, 0), R_BaseEnv));
            SEXP compilerName = PROTECT(Rf_mkString("compiler"));
            SEXP compiler = R_FindNamespace(compilerName);
            SEXP compilation =
                PROTECT(Rf_lang2(Rf_findFun(Rf_install("cmpfun"), compiler), closure));
            SEXP compiled = Rf_eval(compilation, R_GlobalEnv);
            R_PreserveObject(compiled);
            UNPROTECT(5);
            return compiled;
        }

        // Parsed once, in base so that no definition of the caller's masks
        // the functions it uses, and byte-compiled: R's JIT leaves a closure
        // of base uncompiled, which costs several microseconds per entry.
        SEXP handlerClosure() {
            return Rcpp::unwindProtect(&compiledHandler, nullptr);
        }

        struct HandlerCall {
            Entry* entry;
            SEXP handler, body, take;
        };

        // handler(xp, body, take), the external pointer `xp` to the entry
        // holding the entry's cells (its unwind token and taken condition).
        SEXP newHandlerCall(void* data) {
            auto* call = static_cast<HandlerCall*>(data);
            SEXP cells = PROTECT(Rf_allocVector(VECSXP, 2));
            SET_VECTOR_ELT(cells, 0, R_MakeUnwindCont());
            call->entry->scope.cells = cells;
            SEXP xp = PROTECT(R_MakeExternalPtr(call->entry, R_NilValue, cells));
            SEXP result = Rf_lang4(call->handler, xp, call->body, call->take);
            UNPROTECT(2);
            return result;
        }

        // Allocating can fail with an R error: unwind-protected.
        SEXP handlerCall(Entry& entry) {
            static SEXP handler = handlerClosure();
            static SEXP body = nativeSymbol(reinterpret_cast<DL_FUNC>(&bodyRoutine));
            static SEXP take = nativeSymbol(reinterpret_cast<DL_FUNC>(&takeRoutine));
            HandlerCall call{&entry, handler, body, take};
            return Rcpp::unwindProtect(&newHandlerCall, &call);
        }
    }

    GuardScope* innermostGuardScope() {
        return innermost;
    }

    void detail::runGuarded(void (*body)(void*), void* data) {
        Entry entry{GuardScope(), body, data};
        Rcpp::Shield<SEXP> call(handlerCall(entry));
        {
            ExternalPointerRelease release(CADR(call));
            ActiveScope active(entry.scope);
            Rcpp::Rcpp_fast_eval(call, R_GlobalEnv);
        }
        if (entry.scope.exception)
            std::rethrow_exception(entry.scope.exception);
        switch (entry.scope.outcome) {
          case GuardScope::Outcome::Error:
            throw EvalError(entry.scope.message);
          case GuardScope::Outcome::Interrupt:
            throw Rcpp::internal::InterruptedException();
          case GuardScope::Outcome::None:
            break;
        }
    }
}
