// Stopping a long computation when the user interrupts it. The computations
// count their units of work (a curve or surface query, a simulated path, a
// draw of Brownian increments) at interruption points; every thousand units
// or so, or at every step of work far longer than a unit (an optimizer's
// cost evaluation), the host is asked whether the user has interrupted, and
// if so the computation unwinds as an Interruption. The host (the R interface) installs the test;
// without one nothing is ever interrupted.

#ifndef skarvel_market_interruption_hpp
#define skarvel_market_interruption_hpp

#include <atomic>

namespace skarvel {

    //! Thrown out of a computation the user interrupted. Deliberately no
    //! std::exception: nothing on the way to the entry point may take it
    //! for a failure and turn it into a NaN or an error message.
    class Interruption {};

    //! The host's test for a pending user interrupt: true stops the
    //! computation. Called from any thread; it says false where it cannot
    //! tell or where the computation must not unwind (off the host's own
    //! thread, inside an OpenMP parallel region). So a parallel loop can
    //! count its work anywhere, and is interrupted between its regions, on
    //! the thread that started it.
    using InterruptTest = bool (*)();

    //! Installs the host's test, once, before any computation.
    void setInterruptTest(InterruptTest test);

    //! Asks the host now; throws Interruption if the user interrupted.
    void checkInterruption();

    namespace detail {
        extern std::atomic<unsigned int> unitsOfWork;
        // A check costs about 0.06 us, a unit rarely less than 0.01 us.
        constexpr unsigned int unitsBetweenChecks = 1024;
    }

    //! One unit of work; every unitsBetweenChecks units, checkInterruption().
    //! The count is shared by all threads, loosely (a lost count only delays
    //! a check): plain loads and stores, no read-modify-write.
    inline void interruptionPoint() {
        const unsigned int units =
            detail::unitsOfWork.load(std::memory_order_relaxed) + 1;
        detail::unitsOfWork.store(units, std::memory_order_relaxed);
        if (units % detail::unitsBetweenChecks == 0)
            checkInterruption();
    }
}

#endif
