/*
 * Keeps the host's interrupt test and the shared work count, and throws Interruption when that
 * test answers true.
 */
#include "market/interruption.hpp"

namespace skarvel {

    namespace {
        InterruptTest interruptTest = nullptr;
    }

    std::atomic<unsigned int> detail::unitsOfWork(0);

    void setInterruptTest(InterruptTest test) {
        interruptTest = test;
    }

    void checkInterruption() {
        if (interruptTest != nullptr && interruptTest())
            throw Interruption();
    }
}
