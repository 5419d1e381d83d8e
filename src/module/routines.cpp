// The .Call routines of the library, registered with R when it is loaded.
// The module's boot function and the version entry are found by name, so
// dynamic lookup stays on for them.

#include "module/threads.hpp"
#include "module/worker_sockets.hpp"
#include <R_ext/Rdynload.h>

namespace {
    const R_CallMethodDef callRoutines[] = {
        {"skarvel_setOpenMPThreads", reinterpret_cast<DL_FUNC>(&skarvel::setOpenMPThreads), 1},
        {"skarvel_setTcpNoDelay", reinterpret_cast<DL_FUNC>(&skarvel::setTcpNoDelay), 1},
        {nullptr, nullptr, 0}};
}

extern "C" attribute_visible void R_init_Skarvel(DllInfo* dll) {
    R_registerRoutines(dll, nullptr, callRoutines, nullptr, nullptr);
    R_useDynamicSymbols(dll, TRUE);
}
