/*
 * Polls R for a pending user interrupt and turns it into a C++ exception that unwinds normally.
 */
#include "module/interrupts.hpp"
#include <R_ext/Utils.h>

namespace skarvel {

    namespace {
        void checkUserInterrupt(void*) {
            R_CheckUserInterrupt();
        }
    }

    void stopIfInterrupted() {
        if (!R_ToplevelExec(checkUserInterrupt, nullptr))
            throw Rcpp::internal::InterruptedException();
    }
}
