// The user's interrupts (Ctrl-C, SIGINT) in native computations: the test
// the domain's interruption points ask (market/interruption.hpp).

#ifndef skarvel_interop_interrupts_hpp
#define skarvel_interop_interrupts_hpp

namespace skarvel {

    //! Installs R's check for a pending interrupt as the domain's test.
    void installInterruptTest();
}

#endif
