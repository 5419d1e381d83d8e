// The pricing functions of the module, in the order the module registers
// them: each converts its R arguments into QuantLib objects and settings in
// the order of its checks, prices (pricers/pricers.hpp) and returns the
// results as a named R list.

#ifndef skarvel_module_pricer_entries_hpp
#define skarvel_module_pricer_entries_hpp

#include <ql/time/date.hpp>
#include <string>

namespace skarvel {

    //! Vanilla European or American option under SLV: value, delta, gamma,
    //! theta and Black-Scholes implied volatility.
    Rcpp::List hestonSLVOptionPricer(
        QuantLib::Date referenceDate, double strike, const std::string& optionType,
        const std::string& exerciseType, QuantLib::Date maturityDate,
        Rcpp::S4 hestonProcess, Rcpp::Function leverageFct, unsigned int tGrid,
        unsigned int xGrid, unsigned int vGrid, unsigned int dampingSteps,
        const std::string& fdmScheme);

    //! European forward-start option under SLV by quasi-Monte Carlo: value
    //! and the implied volatility of QuantLib's analytic forward-start engine.
    Rcpp::List hestonSLVForwardOptionPricer(
        QuantLib::Date referenceDate, double moneyness, QuantLib::Date resetDate,
        const std::string& optionType, QuantLib::Date maturityDate,
        unsigned int nPaths, Rcpp::S4 hestonProcess, Rcpp::Function leverageFct);

    //! The same option, its antithetic pairs on up to `threads` threads, with
    //! the standard error of the value as a third result, "standardError".
    Rcpp::List hestonSLVForwardOptionPricerOnThreads(
        QuantLib::Date referenceDate, double moneyness, QuantLib::Date resetDate,
        const std::string& optionType, QuantLib::Date maturityDate, unsigned int nPaths,
        Rcpp::S4 hestonProcess, Rcpp::Function leverageFct, unsigned int threads);

    //! Single-barrier option with rebate under SLV: value, delta, gamma,
    //! theta and Black-Scholes implied volatility.
    Rcpp::List hestonSLVBarrierPricer(
        QuantLib::Date referenceDate, double barrier, double rebate,
        const std::string& barrierType, double strike, const std::string& optionType,
        QuantLib::Date maturityDate, Rcpp::S4 hestonProcess, Rcpp::Function leverageFct,
        unsigned int tGrid, unsigned int xGrid, unsigned int vGrid,
        unsigned int dampingSteps, const std::string& fdmScheme);

    //! Double-barrier option (the double no-touch above all) under SLV: value.
    Rcpp::List hestonSLVDoubleNoTouchBarrierPricer(
        QuantLib::Date referenceDate, double barrierLo, double barrierHi,
        double rebate, const std::string& barrierType, double strike,
        const std::string& optionType, const std::string& payoffType,
        QuantLib::Date maturityDate, Rcpp::S4 hestonProcess,
        Rcpp::Function leverageFct, unsigned int tGrid, unsigned int xGrid,
        unsigned int vGrid, unsigned int dampingSteps, const std::string& fdmScheme);

    //! Double-barrier option under Black-Scholes with flat market data.
    Rcpp::List bsDoubleNoTouchBarrierPricer(
        QuantLib::Date referenceDate, double barrierLo, double barrierHi,
        double rebate, const std::string& barrierType, double strike,
        const std::string& optionType, const std::string& payoffType,
        QuantLib::Date maturityDate, double spot, double dividendYield,
        double riskFreeRate, double volatility);
}

#endif
