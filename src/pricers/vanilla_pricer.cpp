/*
 * Solves a vanilla option on the finite-difference Heston grid for its value and Greeks, then
 * looks for the Black-Scholes volatility that gives the same value.
 */
#include "pricers/fd_grid.hpp"
#include "pricers/implied_vol.hpp"
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/vanilla/fdhestonvanillaengine.hpp>

namespace skarvel {

    OptionResults priceVanillaOption(
        const ext::shared_ptr<QuantLib::StrikedTypePayoff>& payoff,
        const ext::shared_ptr<QuantLib::Exercise>& exercise, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const FdSettings& fd) {
        QuantLib::VanillaOption option(payoff, exercise);
        option.setPricingEngine(
            makeFdHestonEngine<QuantLib::FdHestonVanillaEngine>(market, leverage, fd));

        OptionResults results = valueAndGreeks(option);
        // This has to follow the solve, because the value found there is the target of the search.
        results.impliedVol =
            vanillaImpliedVolatility(option, results.value, market.hestonModel->process());
        return results;
    }
}
