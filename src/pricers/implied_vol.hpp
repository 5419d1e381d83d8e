// Black-Scholes implied volatilities of model prices: the searches, and the
// rule that a price no volatility reproduces gets NaN.

#ifndef skarvel_pricers_implied_vol_hpp
#define skarvel_pricers_implied_vol_hpp

#include "market/shared_ptr.hpp"
#include "pricers/option_terms.hpp"
#include <ql/instrument.hpp>
#include <ql/instruments/barrieroption.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <functional>

namespace skarvel {

    //! The Black-Scholes implied volatility of a vanilla option's value by
    //! QuantLib's own search; NaN when the search fails, and when the value
    //! is not above the option's lower bound (the discounted intrinsic
    //! value, for an American option also the immediate one): a volatility
    //! of 0 alone gives such a value, and a search over the flat low end of
    //! the price would return an arbitrary point of it.
    double vanillaImpliedVolatility(
        const QuantLib::VanillaOption& option, QuantLib::Real value,
        const ext::shared_ptr<QuantLib::HestonProcess>& process);

    //! The volatility at which `engine`, whose process reads its volatility
    //! from `volatility`, values `instrument` at `value`, searched in
    //! [search.minVol, search.maxVol]; NaN when the search fails or the
    //! value is not above the value at search.minVol.
    double impliedVolatilityOrNaN(const QuantLib::Instrument& instrument,
                                  const QuantLib::PricingEngine& engine,
                                  QuantLib::SimpleQuote& volatility, QuantLib::Real value,
                                  const ImpliedVolSearch& search);

    //! The lowest volatility found by `solve(lower, upper)` in brackets of
    //! width 0.01 from 1e-4 (a price that need not be monotonic in the
    //! volatility can have no root or two in one wide bracket); `solve`
    //! throws QuantLib::Error where a bracket holds none. NaN when none of
    //! the 200 brackets holds one, and for a value at or below 0, which no
    //! positive volatility reproduces.
    double lowestImpliedVolatility(
        QuantLib::Real value,
        const std::function<QuantLib::Volatility(QuantLib::Volatility,
                                                 QuantLib::Volatility)>& solve);

    //! The lowest volatility at which `engine`, whose process reads its
    //! volatility from `volatility`, values `instrument` at `value`, by the
    //! bracket search above. A bracket is searched only where the engine's
    //! values at both its ends are finite and within [0, maximum], the most
    //! the instrument can be worth: QuantLib's analytic touch engines
    //! overflow at low volatilities into values that cross any target.
    double lowestImpliedVolatility(const QuantLib::Instrument& instrument,
                                   const QuantLib::PricingEngine& engine,
                                   QuantLib::SimpleQuote& volatility, QuantLib::Real value,
                                   QuantLib::Real maximum);

    //! The lowest Black-Scholes volatility that reproduces `value`, by the
    //! bracket search above. The spot and curves are those of the Heston
    //! process.
    double barrierImpliedVolatility(
        const QuantLib::BarrierOption& option, QuantLib::Real value,
        const ext::shared_ptr<QuantLib::HestonProcess>& process);
}

#endif
