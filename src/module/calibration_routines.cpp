/*
 * Lets R run or query a model's calibration, evaluate stored surfaces and obtain the time grid of
 * a Monte Carlo calibration. The model routine picks the C++ type from the class name and works on
 * the live native object, whose leverage is calibrated at most once with success. The two surface
 * routines need no such object: they rebuild their surface from data on every call. C++ exceptions
 * that leave a routine become R errors.
 */
#include "module/calibration_routines.hpp"
#include "adapters/data_inputs.hpp"
#include "module/slv_models.hpp"
#include "models/heston_slv_mc_model.hpp"
#include <ql/time/daycounters/actual365fixed.hpp>
#include "market/input_error.hpp"
#include <algorithm>
#include <string>

namespace skarvel {

    namespace {

        // Reports the state as one R value: NULL when calibrated, the message when refused, NA
        // when neither has happened yet. With run false nothing is calibrated, so NA means the
        // calibration is still to be done.
        template <class Model>
        SEXP calibrationOutcome(SEXP pointer, bool run) {
            const Model* model = liveInstance<Model>(R_ExternalPtrAddr(pointer));
            if (model == nullptr)
                Rcpp::stop("the model's native object is gone (read back from a file, or "
                           "from another session)");
            if (run) {
                try {
                    model->calibrate();
                } catch (const InputError& e) {
                    // A refusal by the input checks is thrown again on each call, so it is turned
                    // into its message here; other exceptions pass on to R as errors.
                    return Rf_mkString(e.what());
                }
            }
            if (model->calibratedLeverage())
                return R_NilValue;
            if (model->refused())
                return Rf_mkString(model->refusal().c_str());
            return Rf_ScalarLogical(NA_LOGICAL);
        }
    }
}

extern "C" SEXP Skarvel_calibrateModel(SEXP pointer, SEXP className, SEXP run) {
    using namespace skarvel;
    BEGIN_RCPP
    if (TYPEOF(pointer) != EXTPTRSXP)
        Rcpp::stop("pointer must be the external pointer of a calibrated model");
    if (TYPEOF(run) != LGLSXP || Rf_xlength(run) != 1 || LOGICAL(run)[0] == NA_LOGICAL)
        Rcpp::stop("run must be TRUE or FALSE");
    const bool calibrate = LOGICAL(run)[0] != 0;
    // The name must match the object behind the pointer, since it alone selects the type used for
    // the lookup.
    const std::string name = Rcpp::as<std::string>(className);
    if (name == "HestonSLVFDMModel")
        return calibrationOutcome<HestonSLVFDMModel>(pointer, calibrate);
    if (name == "HestonSLVMCModel")
        return calibrationOutcome<HestonSLVMCModel>(pointer, calibrate);
    Rcpp::stop("unknown model class: " + name);
    END_RCPP
}

extern "C" SEXP Skarvel_savedLeverageValues(SEXP data, SEXP t, SEXP s) {
    using namespace skarvel;
    BEGIN_RCPP
    const auto surface = savedLeverageSurface(data);
    if (!surface)
        Rcpp::stop("the saved leverage grid is damaged: make the model again");
    if (TYPEOF(t) != REALSXP || TYPEOF(s) != REALSXP || Rf_xlength(t) != Rf_xlength(s))
        Rcpp::stop("t and s must be double vectors of one length");
    const R_xlen_t n = Rf_xlength(t);
    Rcpp::NumericVector values(n);
    for (R_xlen_t i = 0; i < n; ++i) {
        // The try sits inside the loop so that a point QuantLib refuses becomes NaN and the
        // remaining points are still evaluated.
        try {
            values[i] = surface->localVol(REAL(t)[i], REAL(s)[i], true);
        } catch (const QuantLib::Error&) {
            values[i] = R_NaN;
        }
    }
    return values;
    END_RCPP
}

extern "C" SEXP Skarvel_gridSurfaceValues(SEXP data, SEXP t, SEXP s) {
    using namespace skarvel;
    BEGIN_RCPP
    const auto surface = gridSurfaceOf(data);
    if (!surface)
        Rcpp::stop("the grid of the surface is damaged: make the function again");
    const Rcpp::NumericVector times(t), spots(s);
    // The shorter vector is recycled: with three times and two spots, the third value pairs
    // times[2] with spots[0]. An empty vector gives an empty result, which also keeps the
    // remainders below from dividing by zero.
    const R_xlen_t n =
        times.size() == 0 || spots.size() == 0 ? 0 : std::max(times.size(), spots.size());
    Rcpp::NumericVector values(n);
    for (R_xlen_t i = 0; i < n; ++i) {
        const double ti = times[i % times.size()], si = spots[i % spots.size()];
        // R_IsNA is true for NA but not for an ordinary NaN, so a NaN is passed on to the surface.
        values[i] = R_IsNA(ti) || R_IsNA(si) ? NA_REAL : surface->value(ti, si);
    }
    return values;
    END_RCPP
}

extern "C" SEXP Skarvel_monteCarloCalibrationTimes(SEXP referenceDate, SEXP endDate,
                                                   SEXP timeStepsPerYear,
                                                   SEXP mandatoryDates) {
    BEGIN_RCPP
    // As QuantLib's calibration measures them: Actual/365 (Fixed) from the
    // reference date of the rate curves, which is the model's.
    const QuantLib::Actual365Fixed dayCounter;
    const auto reference = Rcpp::as<QuantLib::Date>(referenceDate);
    // Mandatory dates are converted with the same day counter and reference as the end date, so
    // that they share one time axis: a date 73 days on becomes 0.2.
    std::vector<QuantLib::Time> mandatoryTimes;
    for (double days : Rcpp::NumericVector(mandatoryDates))
        mandatoryTimes.push_back(
            dayCounter.yearFraction(reference, Rcpp::as<QuantLib::Date>(Rcpp::wrap(days))));
    return Rcpp::wrap(skarvel::monteCarloCalibrationTimes(
        dayCounter.yearFraction(reference, Rcpp::as<QuantLib::Date>(endDate)),
        Rcpp::as<unsigned int>(timeStepsPerYear), mandatoryTimes));
    END_RCPP
}
