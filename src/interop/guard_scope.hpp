// The state an entry guard (interop/guard.cpp) shares with the callbacks made
// under it (interop/callback.cpp). Internal to the R interop layer.

#ifndef skarvel_interop_guard_scope_hpp
#define skarvel_interop_guard_scope_hpp

#include "interop/errors.hpp"
#include <exception>
#include <string>

namespace skarvel {

    //! One guarded entry in progress; lives in the entry's C++ frame.
    struct GuardScope {
        enum class Outcome { None, Error, Interrupt };

        //! Element 0: the unwind token every callback of the entry reuses;
        //! element 1: the condition the entry's handler took, if any.
        SEXP cells = nullptr;
        //! A callback of this entry is being evaluated on the fast path.
        bool inCallback = false;
        Outcome outcome = Outcome::None;
        std::string message;
        std::exception_ptr exception;
        GuardScope* outer = nullptr;

        SEXP token() const { return VECTOR_ELT(cells, 0); }
    };

    //! The innermost guarded entry in progress, or nullptr.
    GuardScope* innermostGuardScope();

    //! An R error taken in a callback, crossing the C++ frames while R's jump
    //! to the entry's handler waits at `token`.
    class PendingEvalError : public EvalError {
      public:
        PendingEvalError(std::string message, SEXP token)
        : EvalError(std::move(message)), token(token) {}
        SEXP token;
    };

    //! An R interrupt taken in a callback, crossing the C++ frames likewise.
    class PendingInterrupt : public Rcpp::internal::InterruptedException {
      public:
        explicit PendingInterrupt(SEXP token) : token(token) {}
        SEXP token;
    };
}

#endif
