/*
 * Turns an S4 HestonProcess object into a QuantLib Heston model and, together with a local
 * volatility function, into the inputs of a stochastic local volatility calibration. The readers
 * nest: the calibration market asks for the model with its mixing factor, which in turn asks for
 * the plain model, where the class is checked before a slot is read. One reference date is passed
 * down the whole chain, so the surface and both rate curves measure time from the same day.
 */
#include "adapters/heston_process.hpp"
#include "interop/conversions.hpp"
#include "adapters/data_inputs.hpp"
#include <cmath>
#include <iomanip>
#include <sstream>

namespace skarvel {

    namespace {

        // A number as R prints it: NA, NaN and Inf by their R names, other
        // values to 7 significant digits.
        std::string asRNumber(double x) {
            // NA is itself a NaN in R, so it must be tested first; otherwise it would be printed
            // as NaN.
            if (R_IsNA(x))
                return "NA";
            if (std::isnan(x))
                return "NaN";
            if (std::isinf(x))
                return x > 0 ? "Inf" : "-Inf";
            std::ostringstream text;
            text << std::setprecision(7) << x;
            return text.str();
        }

        // QuantLib divides by the scaled vol of variance (the variance mesher,
        // the Feller ratio of the Fokker-Planck calibration): a factor of 0
        // ends in a division by zero.
        QuantLib::Real checkedMixingFactor(double factor) {
            // The upper bound is included and the lower one is not: 1 passes, while 0, 1.2 and NaN
            // are refused.
            if (!(std::isfinite(factor) && factor > 0.0 && factor <= 1.0))
                Rcpp::stop("slot \"mixingFactor\" must lie in (0, 1], not " +
                           asRNumber(factor));
            return factor;
        }
    }

    void checkHestonProcessClass(const Rcpp::S4& process) {
        if (!isOfClass(process, "HestonProcess"))
            Rcpp::stop("Second parameter needs to be of type HestonProcess");
    }

    ext::shared_ptr<QuantLib::HestonModel>
    hestonModelFromProcess(const QuantLib::Date& referenceDate,
                           const Rcpp::S4& process) {
        checkHestonProcessClass(process);

        const auto r = readSlot<Rcpp::Function>(process, "r");
        const auto q = readSlot<Rcpp::Function>(process, "q");
        HestonParameters parameters;
        parameters.spot = readSlot<double>(process, "spot");
        parameters.kappa = readSlot<double>(process, "kappa");
        parameters.theta = readSlot<double>(process, "theta");
        parameters.sigma = readSlot<double>(process, "sigma");
        parameters.rho = readSlot<double>(process, "rho");
        parameters.v0 = readSlot<double>(process, "v0");

        // Both curves have the same type, so the compiler would not notice a swap in the call
        // below: the rate goes first, the dividend yield second.
        const auto dividendYield = rateCurve(referenceDate, q, "dividend yield");
        const auto riskFreeRate = rateCurve(referenceDate, r, "rate");
        return makeHestonModel(riskFreeRate, dividendYield, parameters);
    }

    SLVMarket slvMarketFromProcess(const QuantLib::Date& referenceDate,
                                   const Rcpp::S4& process) {
        auto model = hestonModelFromProcess(referenceDate, process);
        // An object without the slot gets 1.0, which passes the range check.
        const double factor = readOptionalSlot<double>(process, "mixingFactor", 1.0);
        return {std::move(model), checkedMixingFactor(factor)};
    }

    SLVCalibrationMarket slvCalibrationMarket(const QuantLib::Date& referenceDate,
                                              const Rcpp::Function& localVol,
                                              const Rcpp::S4& hestonProcess) {
        // Built before the process is read, so an error raised here comes ahead of one about the
        // process.
        QuantLib::Handle<QuantLib::LocalVolTermStructure> surface(
            localVolSurface(referenceDate, localVol, "local volatility"));
        const SLVMarket market = slvMarketFromProcess(referenceDate, hestonProcess);
        QuantLib::Handle<QuantLib::HestonModel> model(market.hestonModel);
        return {surface, model, market.mixingFactor};
    }
}
