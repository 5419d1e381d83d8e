// The pricers under Heston stochastic local volatility (and the
// Black-Scholes double-barrier pricer): QuantLib objects and plain settings
// in, plain results out.

#ifndef skarvel_pricers_pricers_hpp
#define skarvel_pricers_pricers_hpp

#include "market/shared_ptr.hpp"
#include "market/heston_model.hpp"
#include <ql/exercise.hpp>
#include <ql/experimental/barrieroption/doublebarriertype.hpp>
#include <ql/instruments/barriertype.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>
#include <functional>
#include <limits>
#include <string>

namespace skarvel {

    struct FdSettings;

    //! Value, Greeks (theta per year) and Black-Scholes implied volatility,
    //! NaN when no volatility reproduces the value.
    struct OptionResults {
        QuantLib::Real value, delta, gamma, theta;
        QuantLib::Volatility impliedVol = std::numeric_limits<QuantLib::Real>::quiet_NaN();
    };

    //! Value, the implied volatility of QuantLib's analytic forward-start
    //! engine, and the standard error of the value (NaN for a single pair).
    struct ForwardOptionResults {
        QuantLib::Real value;
        QuantLib::Volatility impliedVol;
        QuantLib::Real standardError;
    };

    //! Vanilla European or American option by QuantLib's FD Heston engine.
    OptionResults priceVanillaOption(
        const ext::shared_ptr<QuantLib::StrikedTypePayoff>& payoff,
        const ext::shared_ptr<QuantLib::Exercise>& exercise, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const FdSettings& fd);

    //! European single-barrier option with rebate; its implied volatility is
    //! the lowest Black-Scholes volatility that reproduces its value.
    OptionResults priceBarrierOption(
        QuantLib::Barrier::Type barrierType, QuantLib::Real barrier, QuantLib::Real rebate,
        const ext::shared_ptr<QuantLib::StrikedTypePayoff>& payoff,
        const ext::shared_ptr<QuantLib::Exercise>& exercise, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const FdSettings& fd);

    //! European double-barrier option (the double no-touch above all): value.
    QuantLib::Real priceDoubleBarrierOption(
        QuantLib::DoubleBarrier::Type barrierType, QuantLib::Real barrierLo,
        QuantLib::Real barrierHi, QuantLib::Real rebate,
        const ext::shared_ptr<QuantLib::StrikedTypePayoff>& payoff,
        const ext::shared_ptr<QuantLib::Exercise>& exercise, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const FdSettings& fd);

    //! European forward-start option by quasi-Monte Carlo simulation of the
    //! SLV process. The option type is read after the simulation grid is
    //! set up, as the grid's own checks come first. The antithetic pairs are
    //! simulated in blocks on up to `threads` threads when every input is the
    //! library's own data (otherwise on the calling thread, which is R's),
    //! with the same result for any thread count; `betweenBlocks` runs on
    //! the calling thread after each block (the place to check for an
    //! interrupt).
    ForwardOptionResults priceForwardStartOption(
        const QuantLib::Date& referenceDate, QuantLib::Real moneyness,
        const QuantLib::Date& resetDate, const std::string& optionType,
        const QuantLib::Date& maturityDate, QuantLib::Size nPaths, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        QuantLib::Size threads = 1, const std::function<void()>& betweenBlocks = {});

    //! The forward-start option's own check of its dates, before any
    //! market is read: the simulation's grid refuses a reset or a maturity
    //! before the reference date.
    void checkForwardStartDates(const QuantLib::Date& referenceDate,
                                const QuantLib::Date& resetDate,
                                const QuantLib::Date& maturityDate);

    //! Double-barrier option under Black-Scholes with flat market data.
    QuantLib::Real priceBlackScholesDoubleBarrierOption(
        const QuantLib::Date& referenceDate, QuantLib::Real barrierLo,
        QuantLib::Real barrierHi, QuantLib::Real rebate, const std::string& barrierType,
        QuantLib::Real strike, const std::string& optionType, const std::string& payoffType,
        const QuantLib::Date& maturityDate, QuantLib::Real spot, QuantLib::Rate dividendYield,
        QuantLib::Rate riskFreeRate, QuantLib::Volatility volatility);
}

#endif
