#include "market/heston_model.hpp"
#include "market/rfunction_term_structures.hpp"
#include "module/conversions.hpp"
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace skarvel {

    namespace {

        // A number as R prints it: NA, NaN and Inf by their R names, other
        // values to 7 significant digits.
        std::string asRNumber(double x) {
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
            if (!(std::isfinite(factor) && factor > 0.0 && factor <= 1.0))
                Rcpp::stop("slot \"mixingFactor\" must lie in (0, 1], not " +
                           asRNumber(factor));
            return factor;
        }
    }

    boost::shared_ptr<QuantLib::HestonModel>
    hestonModelFromProcess(const QuantLib::Date& referenceDate,
                           const Rcpp::S4& process) {
        if (!isOfClass(process, "HestonProcess"))
            Rcpp::stop("Second parameter needs to be of type HestonProcess");

        const auto r = readSlot<Rcpp::Function>(process, "r");
        const auto q = readSlot<Rcpp::Function>(process, "q");
        const auto spot = readSlot<double>(process, "spot");
        const auto kappa = readSlot<double>(process, "kappa");
        const auto theta = readSlot<double>(process, "theta");
        const auto sigma = readSlot<double>(process, "sigma");
        const auto rho = readSlot<double>(process, "rho");
        const auto v0 = readSlot<double>(process, "v0");

        const QuantLib::Handle<QuantLib::Quote> s0(
            boost::make_shared<QuantLib::SimpleQuote>(spot));
        const QuantLib::Handle<QuantLib::YieldTermStructure> dividendYield(
            boost::make_shared<ZeroYieldTermStructure>(referenceDate, q, "dividend yield"));
        const QuantLib::Handle<QuantLib::YieldTermStructure> riskFreeRate(
            boost::make_shared<ZeroYieldTermStructure>(referenceDate, r, "rate"));

        return boost::make_shared<QuantLib::HestonModel>(
            boost::make_shared<QuantLib::HestonProcess>(
                riskFreeRate, dividendYield, s0, v0, kappa, theta, sigma, rho,
                QuantLib::HestonProcess::QuadraticExponentialMartingale));
    }

    SLVMarket slvMarketFromProcess(const QuantLib::Date& referenceDate,
                                   const Rcpp::S4& process) {
        auto model = hestonModelFromProcess(referenceDate, process);
        const double factor = readOptionalSlot<double>(process, "mixingFactor", 1.0);
        return {std::move(model), checkedMixingFactor(factor)};
    }
}
