#include "market/quantlib_settings.hpp"
#include "pricers/pricers.hpp"
#include "pricers/option_terms.hpp"
#include "market/interruption.hpp"
#include "pricers/implied_vol.hpp"
#include <ql/experimental/processes/hestonslvprocess.hpp>
#include <ql/instruments/forwardvanillaoption.hpp>
#include <ql/math/randomnumbers/sobolbrownianbridgersg.hpp>
#include <ql/math/statistics/generalstatistics.hpp>
#include <ql/methods/montecarlo/multipathgenerator.hpp>
#include <ql/pricingengines/forward/forwardengine.hpp>
#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/timegrid.hpp>

namespace skarvel {

    namespace {

        constexpr QuantLib::Real simulationStepsPerYear = 51.0;
        constexpr QuantLib::Volatility forwardImpliedVolStartQuote = 0.2;

        // The grid's requested number of steps. A negative maturity asks for
        // none: the grid then refuses the negative time itself.
        QuantLib::Size simulationSteps(QuantLib::Time maturityTime) {
            if (!(maturityTime > 0.0))
                return 0;
            return static_cast<unsigned int>(simulationStepsPerYear * maturityTime);
        }

        // The forward-start payoff of one path, paid at maturity: the
        // payoff struck at moneyness, scaled by the spot at the reset.
        QuantLib::Real forwardPayoff(const QuantLib::MultiPath& path,
                                     QuantLib::Size resetIndex,
                                     const QuantLib::Payoff& payoff) {
            const QuantLib::Path& spot = path[0];
            const QuantLib::Real spotAtReset = spot[resetIndex];
            return spotAtReset * payoff(spot.back() / spotAtReset);
        }
    }

    ForwardOptionResults priceForwardStartOption(
        const QuantLib::Date& referenceDate, QuantLib::Real moneyness,
        const QuantLib::Date& resetDate, const std::string& optionType,
        const QuantLib::Date& maturityDate, QuantLib::Size nPaths, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage) {
        const auto process = market.hestonModel->process();
        const auto slvProcess = ext::make_shared<QuantLib::HestonSLVProcess>(
            process, leverage, market.mixingFactor);

        const QuantLib::Handle<QuantLib::YieldTermStructure>& riskFreeRate =
            process->riskFreeRate();
        const QuantLib::DayCounter dayCounter = riskFreeRate->dayCounter();
        const QuantLib::Time resetTime = dayCounter.yearFraction(referenceDate, resetDate);
        const QuantLib::Time maturityTime =
            dayCounter.yearFraction(referenceDate, maturityDate);

        const QuantLib::TimeGrid grid({resetTime, maturityTime},
                                      simulationSteps(maturityTime));
        const QuantLib::Size resetIndex = grid.closestIndex(resetTime);
        const QuantLib::Size steps = grid.size() - 1;

        QuantLib::MultiPathGenerator<QuantLib::SobolBrownianBridgeRsg> paths(
            slvProcess, grid, QuantLib::SobolBrownianBridgeRsg(slvProcess->factors(), steps),
            false);

        const auto payoff = ext::make_shared<QuantLib::PlainVanillaPayoff>(
            toOptionType(optionType), moneyness);

        // One sample per antithetic pair; the draws' own weights are not used.
        QuantLib::GeneralStatistics statistics;
        for (QuantLib::Size i = 0; i < nPaths; ++i) {
            interruptionPoint();
            const QuantLib::Real plain =
                forwardPayoff(paths.next().value, resetIndex, *payoff);
            const QuantLib::Real antithetic =
                forwardPayoff(paths.antithetic().value, resetIndex, *payoff);
            statistics.add(0.5 * plain + 0.5 * antithetic, 1.0);
        }
        const double value = statistics.mean() * riskFreeRate->discount(grid.back());

        const auto volatility =
            ext::make_shared<QuantLib::SimpleQuote>(forwardImpliedVolStartQuote);
        const QuantLib::ForwardVanillaEngine<QuantLib::AnalyticEuropeanEngine> engine(
            makeImpliedVolProcess(process, volatility));
        const QuantLib::ForwardVanillaOption option(
            moneyness, resetDate, payoff,
            ext::make_shared<QuantLib::EuropeanExercise>(maturityDate));

        // The forward option checks its terms only here (moneyness, reset date
        // against the evaluation date and the maturity): a refusal leaves the
        // simulated value standing.
        const double impliedVol = impliedVolatilityOrNaN(option, engine, *volatility, value,
                                                         forwardImpliedVolSearch);

        return ForwardOptionResults{value, impliedVol};
    }
}
