#include "interop/interrupts.hpp"
#include "interop/callback.hpp"
#include "market/interruption.hpp"
#ifdef _OPENMP
#include <omp.h>
#endif

namespace skarvel {

    namespace {

        void checkUserInterrupt(void*) {
            R_CheckUserInterrupt();
        }

        // R acts on a pending interrupt by a jump to the top level, which
        // R_ToplevelExec stops at its own frame: no C++ frame is skipped, and
        // the interrupt is raised again, as R's interrupt condition, once the
        // computation has unwound to the entry point (interop/config.hpp). A
        // jump for another reason (an elapsed time limit, whose error R has
        // reported by then) stops the computation alike. Only R's main
        // thread may ask, and not inside an OpenMP parallel region, which
        // no exception may leave: there it says no, and the next check after the
        // region acts.
        bool userInterrupted() {
            if (!onRMainThread())
                return false;
#ifdef _OPENMP
            if (omp_in_parallel())
                return false;
#endif
            return !R_ToplevelExec(&checkUserInterrupt, nullptr);
        }
    }

    void installInterruptTest() {
        setInterruptTest(&userInterrupted);
    }
}
