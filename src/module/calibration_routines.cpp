#include "module/calibration_routines.hpp"
#include "models/heston_slv_mc_model.hpp"
#include <ql/time/daycounters/actual365fixed.hpp>

extern "C" SEXP Skarvel_monteCarloCalibrationTimes(SEXP referenceDate, SEXP endDate,
                                                   SEXP timeStepsPerYear,
                                                   SEXP mandatoryDates) {
    BEGIN_RCPP
    // As QuantLib's calibration measures them: Actual/365 (Fixed) from the
    // reference date of the rate curves, which is the model's.
    const QuantLib::Actual365Fixed dayCounter;
    const auto reference = Rcpp::as<QuantLib::Date>(referenceDate);
    std::vector<QuantLib::Time> mandatoryTimes;
    for (double days : Rcpp::NumericVector(mandatoryDates))
        mandatoryTimes.push_back(
            dayCounter.yearFraction(reference, Rcpp::as<QuantLib::Date>(Rcpp::wrap(days))));
    return Rcpp::wrap(skarvel::monteCarloCalibrationTimes(
        dayCounter.yearFraction(reference, Rcpp::as<QuantLib::Date>(endDate)),
        Rcpp::as<unsigned int>(timeStepsPerYear), mandatoryTimes));
    END_RCPP
}
