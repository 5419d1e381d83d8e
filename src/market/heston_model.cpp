#include "market/heston_model.hpp"
#include "market/rfunction_term_structures.hpp"
#include "module/conversions.hpp"
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>

namespace skarvel {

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
            boost::make_shared<ZeroYieldTermStructure>(referenceDate, q));
        const QuantLib::Handle<QuantLib::YieldTermStructure> riskFreeRate(
            boost::make_shared<ZeroYieldTermStructure>(referenceDate, r));

        return boost::make_shared<QuantLib::HestonModel>(
            boost::make_shared<QuantLib::HestonProcess>(
                riskFreeRate, dividendYield, s0, v0, kappa, theta, sigma, rho,
                QuantLib::HestonProcess::QuadraticExponentialMartingale));
    }
}
