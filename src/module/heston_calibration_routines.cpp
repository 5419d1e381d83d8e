/*
 * Fits the parameters of a Heston process to implied volatility quotes. The lists from R are
 * checked and converted first; then a model built from the process is fitted in place and its
 * parameters are read back. R and QuantLib order the five parameters differently, so bounds and
 * flags are rearranged on the way in and the results on the way out.
 */
#include "module/heston_calibration_routines.hpp"
#include "interop/data_list.hpp"
#include "interop/guard.hpp"
#include "adapters/heston_process.hpp"
#include "models/heston_calibration.hpp"
#include "market/named_values.hpp"
#include <cmath>

namespace skarvel {

    namespace {

        using QuantLib::BlackCalibrationHelper;

        // The R side's order of the parameters, and where QuantLib's
        // HestonModel keeps each (theta, kappa, sigma, rho, v0).
        const char* const parameterNames[] = {"v0", "kappa", "theta", "sigma", "rho"};
        // Entry i is the place in QuantLib's array of the parameter that R lists at i: v0, first
        // in R, is at 4, and theta, third in R, is at 0. Reordering parameterNames means
        // reordering this array too.
        const std::size_t modelPosition[] = {4, 1, 0, 2, 3};

        // The element `name` of the list that calibrateHeston() builds.
        SEXP element(SEXP list, const char* name) {
            SEXP x = listElement(list, name);
            // An element that is present but NULL is refused like a missing one.
            if (x == R_NilValue)
                Rcpp::stop(std::string("no element \"") + name + "\" in the calibration data");
            return x;
        }

        std::vector<double> numbers(const Rcpp::List& list, const char* name,
                                    std::size_t size) {
            const Rcpp::NumericVector values = element(list, name);
            // The length must match exactly; a single weight is not recycled over several quotes.
            if (static_cast<std::size_t>(values.size()) != size)
                Rcpp::stop(std::string("\"") + name + "\" must hold " +
                           std::to_string(size) + " numbers");
            return std::vector<double>(values.begin(), values.end());
        }

        std::vector<HestonCalibrationQuote> quotesFrom(const Rcpp::List& list) {
            const Rcpp::NumericVector days = element(list, "days");
            // The number of days sets the length that the other three columns must have.
            const std::size_t n = days.size();
            const auto strikes = numbers(list, "strike", n);
            const auto vols = numbers(list, "impliedVol", n);
            const auto weights = numbers(list, "weight", n);
            std::vector<HestonCalibrationQuote> quotes;
            for (std::size_t i = 0; i < n; ++i) {
                // The negation makes NaN fail. Strike, volatility and weight need their own
                // finiteness tests because infinity is above 0, while the upper bound on days
                // already excludes it.
                if (!(days[i] >= 1 && days[i] <= 1e5 && strikes[i] > 0 && vols[i] > 0 &&
                      weights[i] > 0 && std::isfinite(strikes[i]) &&
                      std::isfinite(vols[i]) && std::isfinite(weights[i])))
                    Rcpp::stop("quote " + std::to_string(i + 1) +
                               ": days, strike, impliedVol and weight must be positive "
                               "finite numbers");
                // The cast drops a fraction of a day, so 30.6 becomes 30; the lower bound of 1
                // ensures that at least one whole day remains.
                quotes.push_back({static_cast<QuantLib::Natural>(days[i]), strikes[i], vols[i],
                                  weights[i]});
            }
            // Empty columns agree in length and skip the loop, so they are only caught here.
            if (quotes.empty())
                Rcpp::stop("there must be at least one quote");
            return quotes;
        }

        HestonCalibrationSettings settingsFrom(const Rcpp::List& list) {
            static const NamedValue<BlackCalibrationHelper::CalibrationErrorType>
                errorTypes[] = {
                    {"impliedVol", BlackCalibrationHelper::ImpliedVolError},
                    {"relativePrice", BlackCalibrationHelper::RelativePriceError},
                    {"price", BlackCalibrationHelper::PriceError},
                };
            const auto lower = numbers(list, "lower", 5), upper = numbers(list, "upper", 5);
            const Rcpp::LogicalVector fixed = element(list, "fixed");
            if (fixed.size() != 5)
                Rcpp::stop("\"fixed\" must hold 5 flags");
            HestonCalibrationSettings settings;
            for (std::size_t i = 0; i < 5; ++i) {
                // Moves each value from R's order to the model's: lower[0], the bound of v0, lands
                // in settings.lower[4].
                settings.lower[modelPosition[i]] = lower[i];
                settings.upper[modelPosition[i]] = upper[i];
                // R's logical values are integers with a third state, NA; comparing with TRUE
                // leaves a parameter free when its flag is NA.
                settings.fixed[modelPosition[i]] = fixed[i] == TRUE;
            }
            settings.errorType = valueNamed(
                errorTypes, Rcpp::as<std::string>(element(list, "errorType")), "unknown error type");
            settings.maxEvaluations = Rcpp::as<unsigned int>(element(list, "maxEvaluations"));
            if (settings.maxEvaluations < 3)
                Rcpp::stop("\"maxEvaluations\" must be at least 3");
            return settings;
        }

        const char* endCriteriaName(QuantLib::EndCriteria::Type type) {
            static const char* const names[] = {
                "None", "MaxIterations", "StationaryPoint", "StationaryFunctionValue",
                "StationaryFunctionAccuracy", "ZeroGradientNorm", "Unknown"};
            // The enumerator's numeric value is the index, so the names have to stand in the order
            // of QuantLib's enumeration.
            return names[static_cast<int>(type)];
        }
    }
}

extern "C" SEXP Skarvel_calibrateHeston(SEXP referenceDate, SEXP process, SEXP quotes,
                                        SEXP settings) {
    using namespace skarvel;
    BEGIN_RCPP
    const auto date = Rcpp::as<QuantLib::Date>(referenceDate);
    // Quotes and settings are checked before any model is built, so bad input costs no calibration
    // work.
    const auto calibrationQuotes = quotesFrom(Rcpp::as<Rcpp::List>(quotes));
    const auto calibrationSettings = settingsFrom(Rcpp::as<Rcpp::List>(settings));
    const auto start = Rcpp::as<Rcpp::S4>(process);
    return guardedEntry([&] {
        const auto model = hestonModelFromProcess(date, start);
        const auto fit = calibrateHestonModel(model, calibrationQuotes, calibrationSettings);
        // The fitted parameters are taken from the model itself; `fit` carries the volatilities,
        // the reason for stopping and the evaluation count.
        const QuantLib::Array parameters = model->params();
        Rcpp::List result(8);
        Rcpp::CharacterVector names(8);
        for (std::size_t i = 0; i < 5; ++i) {
            // The reverse of the mapping in settingsFrom: parameters[4] becomes result[0], named
            // v0.
            result[i] = parameters[modelPosition[i]];
            names[i] = parameterNames[i];
        }
        // Positions 5 to 7 follow the five parameters, and their names are set by hand below, so
        // the two groups must change together.
        result[5] = Rcpp::NumericVector(fit.modelVols.begin(), fit.modelVols.end());
        result[6] = endCriteriaName(fit.endCriteria);
        result[7] = fit.evaluations;
        names[5] = "modelVols";
        names[6] = "endCriteria";
        names[7] = "evaluations";
        result.attr("names") = names;
        return result;
    });
    END_RCPP
}
