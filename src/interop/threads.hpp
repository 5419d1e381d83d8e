// The number of OpenMP threads of QuantLib's parallel loops in this process.

#ifndef skarvel_interop_threads_hpp
#define skarvel_interop_threads_hpp

namespace skarvel {

    //! Sets the OpenMP thread count of the parallel loops that R's thread
    //! starts from now on to the single count `threads`, and returns the
    //! count before (1 in a build without OpenMP, where it does nothing).
    //! OMP_NUM_THREADS is read only when the OpenMP runtime starts, which R
    //! does before any code of ours runs: this is the way to change it later.
    SEXP setOpenMPThreads(SEXP threads);
}

#endif
