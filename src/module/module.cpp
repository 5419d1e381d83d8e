// The module HestonSLVModule: its classes and functions, in the order R sees
// them registered. Only the boot function is exported from the library.

#include "pricers/pricers.hpp"

extern "C" attribute_visible SEXP _rcpp_module_boot_HestonSLVModule();

RCPP_MODULE(HestonSLVModule) {
    Rcpp::function("hestonSLVOptionPricer_", &skarvel::hestonSLVOptionPricer);
    Rcpp::function("hestonSLVForwardOptionPricer", &skarvel::hestonSLVForwardOptionPricer);
    Rcpp::function("bsDoubleNoTouchBarrierPricer", &skarvel::bsDoubleNoTouchBarrierPricer);
}
