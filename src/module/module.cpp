// The module HestonSLVModule: its classes and functions, in the order R sees
// them registered. Only the boot function is exported from the library.

#include "module/heston_local_vol_surface.hpp"
#include "module/slv_models.hpp"
#include "module/pricer_entries.hpp"
#include <initializer_list>

extern "C" attribute_visible SEXP _rcpp_module_boot_HestonSLVModule();

namespace {

    // Formal arguments without defaults, in the function's order. Rcpp's
    // runtime does not count a module function's arguments: with formals, R
    // itself refuses a call that leaves one out or adds one, before the
    // function reads an argument it was not given. Positional calls work as
    // before, and calls by name now match.
    Rcpp::List formals(std::initializer_list<const char*> names) {
        Rcpp::List arguments(names.size());
        Rcpp::CharacterVector tags(names.size());
        R_xlen_t i = 0;
        for (const char* name : names) {
            arguments[i] = R_MissingArg;
            tags[i++] = name;
        }
        arguments.names() = tags;
        return arguments;
    }
}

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

    const char* const noDocstring = "";
    Rcpp::function("hestonSLVOptionPricer_", &hestonSLVOptionPricer,
                   formals({"referenceDate", "strike", "optionType", "exerciseType",
                            "maturityDate", "hestonProcess", "leverageFct", "tGrid",
                            "xGrid", "vGrid", "dampingSteps", "fdmScheme"}),
                   noDocstring);
    Rcpp::function("hestonSLVForwardOptionPricer", &hestonSLVForwardOptionPricer,
                   formals({"referenceDate", "moneyness", "resetDate", "optionType",
                            "maturityDate", "nPaths", "hestonProcess", "leverageFct"}),
                   noDocstring);
    Rcpp::function("hestonSLVBarrierPricer_", &hestonSLVBarrierPricer,
                   formals({"referenceDate", "barrier", "rebate", "barrierType", "strike",
                            "optionType", "maturityDate", "hestonProcess", "leverageFct",
                            "tGrid", "xGrid", "vGrid", "dampingSteps", "fdmScheme"}),
                   noDocstring);
    Rcpp::function("hestonSLVDoubleNoTouchBarrierPricer_", &hestonSLVDoubleNoTouchBarrierPricer,
                   formals({"referenceDate", "barrierLo", "barrierHi", "rebate",
                            "barrierType", "strike", "optionType", "payoffType",
                            "maturityDate", "hestonProcess", "leverageFct", "tGrid",
                            "xGrid", "vGrid", "dampingSteps", "fdmScheme"}),
                   noDocstring);
    Rcpp::function("bsDoubleNoTouchBarrierPricer", &bsDoubleNoTouchBarrierPricer,
                   formals({"referenceDate", "barrierLo", "barrierHi", "rebate",
                            "barrierType", "strike", "optionType", "payoffType",
                            "maturityDate", "spot", "dividendYield", "riskFreeRate",
                            "volatility"}),
                   noDocstring);
}
