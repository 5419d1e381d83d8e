// R's initialisation hook for the library. R reaches the library through its
// two exported entry points, _rcpp_module_boot_HestonSLVModule (which Rcpp's
// module runtime looks up by name) and Skarvel_getQuantLibVersion, so no
// routine is registered and lookup by name stays on.

#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

extern "C" attribute_visible void R_init_Skarvel(DllInfo* dll) {
    R_useDynamicSymbols(dll, TRUE);
}
