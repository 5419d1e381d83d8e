// The pricing functions of the module: each converts its R arguments into
// QuantLib objects and settings in the order of its checks, prices
// (pricers/pricers.hpp) and returns the results as a named R list.

#ifndef skarvel_module_pricer_entries_hpp
#define skarvel_module_pricer_entries_hpp

#include "module/module_entry.hpp"
#include <ql/time/date.hpp>
#include <string>
#include <vector>

namespace skarvel {

    //! The pricing functions, in the order the module registers them.
    const std::vector<const ModuleEntry*>& pricerEntries();

    //! The module's forward-start option, its antithetic pairs on up to
    //! `threads` threads, with the standard error of the value as a third
    //! result, "standardError".
    Rcpp::List hestonSLVForwardOptionPricerOnThreads(
        QuantLib::Date referenceDate, double moneyness, QuantLib::Date resetDate,
        const std::string& optionType, QuantLib::Date maturityDate, unsigned int nPaths,
        Rcpp::S4 hestonProcess, Rcpp::Function leverageFct, unsigned int threads);
}

#endif
