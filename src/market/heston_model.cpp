/*
 * Wraps the curves and the spot in handles, builds a Heston process from them and returns a model
 * on that process.
 */
#include "market/heston_model.hpp"
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>

namespace skarvel {

    ext::shared_ptr<QuantLib::HestonModel>
    makeHestonModel(const ext::shared_ptr<QuantLib::YieldTermStructure>& riskFreeRate,
                    const ext::shared_ptr<QuantLib::YieldTermStructure>& dividendYield,
                    const HestonParameters& p) {
        const QuantLib::Handle<QuantLib::Quote> s0(
            ext::make_shared<QuantLib::SimpleQuote>(p.spot));
        // The process takes v0 ahead of kappa, while HestonParameters lists it last; all five are
        // plain numbers, so the compiler would not notice a swap.
        return ext::make_shared<QuantLib::HestonModel>(
            ext::make_shared<QuantLib::HestonProcess>(
                QuantLib::Handle<QuantLib::YieldTermStructure>(riskFreeRate),
                QuantLib::Handle<QuantLib::YieldTermStructure>(dividendYield), s0, p.v0,
                p.kappa, p.theta, p.sigma, p.rho,
                QuantLib::HestonProcess::QuadraticExponentialMartingale));
    }
}
