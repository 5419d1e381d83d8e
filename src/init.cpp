// Registers the library's two .Call entry points with R and turns off the
// search for other symbols by name: R finds the module's boot function and
// the version entry here, and nothing else.

#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

extern "C" {
    SEXP _rcpp_module_boot_HestonSLVModule();
    SEXP Skarvel_getQuantLibVersion();

    static const R_CallMethodDef callEntries[] = {
        {"_rcpp_module_boot_HestonSLVModule",
         reinterpret_cast<DL_FUNC>(&_rcpp_module_boot_HestonSLVModule), 0},
        {"Skarvel_getQuantLibVersion",
         reinterpret_cast<DL_FUNC>(&Skarvel_getQuantLibVersion), 0},
        {nullptr, nullptr, 0}
    };

    attribute_visible void R_init_Skarvel(DllInfo* dll) {
        R_registerRoutines(dll, nullptr, callEntries, nullptr, nullptr);
        R_useDynamicSymbols(dll, FALSE);
    }
}
