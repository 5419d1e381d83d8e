// Calls of R functions that stand for curves and surfaces. Every call is
// guarded: an R error in the function becomes an EvalError carrying R's
// message, an interrupt becomes Rcpp's interrupt exception, and any other
// jump out of R (a restart, a warning caught by the caller) first unwinds
// the C++ frames in between. Under an entry guard (interop/guard.hpp) a call
// costs a bare R evaluation; elsewhere it runs under a tryCatch of its own.

#ifndef skarvel_interop_callback_hpp
#define skarvel_interop_callback_hpp

namespace skarvel {

    //! Whether the caller runs on R's main thread, the only one that may
    //! touch R.
    bool onRMainThread();

    //! f(t), its result read as one double.
    double callR(SEXP f, double t);
    //! f(t, s), its result read as one double.
    double callR(SEXP f, double t, double s);
}

#endif
