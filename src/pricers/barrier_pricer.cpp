/*
 * Prices a single-barrier option under Heston with a leverage surface by finite differences, then
 * expresses that price as an implied volatility.
 */
#include "pricers/fd_grid.hpp"
#include "pricers/fd_heston_slv_barrier_engine.hpp"
#include "pricers/implied_vol.hpp"

namespace skarvel {

    OptionResults priceBarrierOption(
        QuantLib::Barrier::Type barrierType, QuantLib::Real barrier, QuantLib::Real rebate,
        const ext::shared_ptr<QuantLib::StrikedTypePayoff>& payoff,
        const ext::shared_ptr<QuantLib::Exercise>& exercise, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const FdSettings& fd) {
        QuantLib::BarrierOption option(barrierType, barrier, rebate, payoff, exercise);
        option.setPricingEngine(
            makeFdHestonEngine<FdHestonSLVBarrierEngine>(market, leverage, fd));

        OptionResults results = valueAndGreeks(option);
        // Needs the value just computed, so it must follow valueAndGreeks, which leaves the
        // volatility NaN. The process comes from the market's Heston model.
        results.impliedVol = barrierImpliedVolatility(option, results.value,
                                                      market.hestonModel->process());
        return results;
    }
}
