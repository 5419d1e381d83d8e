// The module HestonSLVModule: its classes and functions, in the order R sees
// them registered. Only the boot function is exported from the library.

#include "module/heston_local_vol_surface.hpp"
#include "module/slv_models.hpp"
#include "module/pricer_entries.hpp"

extern "C" attribute_visible SEXP _rcpp_module_boot_HestonSLVModule();

RCPP_MODULE(HestonSLVModule) {
    using namespace skarvel;

    Rcpp::class_<HestonSLVMCModel>("HestonSLVMCModel")
        .constructor<QuantLib::Date, QuantLib::Date, Rcpp::Function, Rcpp::S4, Rcpp::S4>()
        .const_method("leverageFunction", &HestonSLVMCModel::leverageFunction);
    Rcpp::class_<HestonSLVFDMModel>("HestonSLVFDMModel")
        .constructor<QuantLib::Date, QuantLib::Date, Rcpp::Function, Rcpp::S4, Rcpp::S4>()
        .const_method("leverageFunction", &HestonSLVFDMModel::leverageFunction);
    Rcpp::class_<HestonLocalVolSurface>("HestonLocalVolSurface")
        .constructor<QuantLib::Date, QuantLib::Date, Rcpp::S4>()
        .const_method("localVol", &HestonLocalVolSurface::localVolAt);

    for (const ModuleEntry* entry : pricerEntries())
        entry->addToModule();
}
