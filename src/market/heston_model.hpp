// The Heston model of the library's markets: a spot, two zero-rate curves and
// the five Heston parameters.

#ifndef skarvel_market_heston_model_hpp
#define skarvel_market_heston_model_hpp

#include "market/shared_ptr.hpp"
#include <ql/models/equity/hestonmodel.hpp>

namespace skarvel {

    //! The spot level and the parameters of the Heston dynamics.
    struct HestonParameters {
        QuantLib::Real spot, kappa, theta, sigma, rho, v0;
    };

    //! A new Heston model on a Heston process with the given curves,
    //! discretised by QuantLib's quadratic-exponential martingale scheme.
    ext::shared_ptr<QuantLib::HestonModel>
    makeHestonModel(const ext::shared_ptr<QuantLib::YieldTermStructure>& riskFreeRate,
                    const ext::shared_ptr<QuantLib::YieldTermStructure>& dividendYield,
                    const HestonParameters& parameters);

    //! What the SLV models and pricers take from a Heston process: its
    //! Heston model and the mixing factor that scales the vol of variance of
    //! the SLV dynamics.
    struct SLVMarket {
        ext::shared_ptr<QuantLib::HestonModel> hestonModel;
        QuantLib::Real mixingFactor;
    };
}

#endif
