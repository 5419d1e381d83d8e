// Interrupts (Ctrl-C) during long native computations, checked from C++ on
// R's thread.

#ifndef skarvel_module_interrupts_hpp
#define skarvel_module_interrupts_hpp

namespace skarvel {

    //! Throws Rcpp's interrupt exception if the user has asked R to stop;
    //! the entry points turn it into R's interrupt condition. R's check runs
    //! in a top-level context of its own, so no R jump crosses C++ frames.
    //! Call it on R's thread only.
    void stopIfInterrupted();
}

#endif
