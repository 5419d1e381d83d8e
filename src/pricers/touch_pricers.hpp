// One-touch and no-touch options under Heston stochastic local volatility,
// by QuantLib's finite-difference Heston barrier engines with the leverage.

#ifndef skarvel_pricers_touch_pricers_hpp
#define skarvel_pricers_touch_pricers_hpp

#include "pricers/pricers.hpp"
#include "pricers/touch_terms.hpp"

namespace skarvel {

    //! The touch of one barrier, below or above the spot: value, delta,
    //! gamma (theta is left NaN) and the lowest Black-Scholes volatility that
    //! reproduces the value.
    OptionResults priceTouchOption(
        const TouchTerms& terms, QuantLib::Real barrier, const QuantLib::Date& maturity,
        const SLVMarket& market, const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const FdSettings& fd);

    //! The cash touch of two barriers around the spot, likewise; the implied
    //! volatility is NaN for a payment at the touch, which QuantLib has no
    //! Black-Scholes engine for.
    OptionResults priceDoubleTouchOption(
        const TouchTerms& terms, QuantLib::Real barrierLo, QuantLib::Real barrierHi,
        const QuantLib::Date& maturity, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage, const FdSettings& fd);

    //! The Black-Scholes value of a touch (`barrierHi` null for one barrier)
    //! with the spot and curves of `process` and a constant volatility.
    QuantLib::Real blackScholesTouchValue(
        const TouchTerms& terms, QuantLib::Real barrierLo, QuantLib::Real barrierHi,
        const QuantLib::Date& maturity,
        const ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>& process);
}

#endif
