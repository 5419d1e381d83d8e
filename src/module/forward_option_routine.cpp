/*
 * Converts the R arguments of the forward-start pricer and hands them to the pricer that takes a
 * thread count. Exceptions from either step become R errors at the C boundary.
 */
#include "module/forward_option_routine.hpp"
#include "module/pricer_entries.hpp"

SEXP Skarvel_forwardOptionPricer(SEXP referenceDate, SEXP moneyness, SEXP resetDate,
                                 SEXP optionType, SEXP maturityDate, SEXP nPaths,
                                 SEXP hestonProcess, SEXP leverageFct, SEXP threads) {
    BEGIN_RCPP
    // Converted one by one, in the module's order, so that the first bad
    // argument is the one reported.
    const auto reference = Rcpp::as<QuantLib::Date>(referenceDate);
    const auto ratio = Rcpp::as<double>(moneyness);
    const auto reset = Rcpp::as<QuantLib::Date>(resetDate);
    const auto type = Rcpp::as<std::string>(optionType);
    const auto maturity = Rcpp::as<QuantLib::Date>(maturityDate);
    const auto pairs = Rcpp::as<unsigned int>(nPaths);
    const auto process = Rcpp::as<Rcpp::S4>(hestonProcess);
    const auto leverage = Rcpp::as<Rcpp::Function>(leverageFct);
    const auto count = Rcpp::as<unsigned int>(threads);
    return skarvel::hestonSLVForwardOptionPricerOnThreads(reference, ratio, reset, type,
                                                          maturity, pairs, process, leverage,
                                                          count);
    END_RCPP
}
