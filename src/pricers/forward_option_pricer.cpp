#include "market/quantlib_settings.hpp"
#include "pricers/pricers.hpp"
#include "market/interruption.hpp"
#include "pricers/option_terms.hpp"
#include "pricers/implied_vol.hpp"
#include "market/parallel_blocks.hpp"
#include "pricers/sobol_bridge_sequence.hpp"
#include <ql/experimental/processes/hestonslvprocess.hpp>
#include <ql/instruments/forwardvanillaoption.hpp>
#include <ql/math/statistics/generalstatistics.hpp>
#include <ql/methods/montecarlo/multipathgenerator.hpp>
#include <ql/pricingengines/forward/forwardengine.hpp>
#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <ql/timegrid.hpp>
#include <algorithm>
#include <limits>
#include <vector>

namespace skarvel {

    namespace {

        constexpr QuantLib::Real simulationStepsPerYear = 51.0;
        constexpr QuantLib::Volatility forwardImpliedVolStartQuote = 0.2;
        // Antithetic pairs per block of work: fixed, so that the draws of a
        // block and the order of the sum never depend on the thread count;
        // small enough that one thread checks for an interrupt every few
        // tenths of a second even with every input called back in R.
        constexpr QuantLib::Size pairsPerBlock = 256;

        // The grid's requested number of steps. A negative maturity asks for
        // none: the grid then refuses the negative time itself.
        QuantLib::Size simulationSteps(QuantLib::Time maturityTime) {
            if (!(maturityTime > 0.0))
                return 0;
            return static_cast<unsigned int>(simulationStepsPerYear * maturityTime);
        }

        // The simulation's times: the reset and the maturity among the steps.
        QuantLib::TimeGrid simulationGrid(QuantLib::Time resetTime, QuantLib::Time maturityTime) {
            return QuantLib::TimeGrid({resetTime, maturityTime}, simulationSteps(maturityTime));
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

    void checkForwardStartDates(const QuantLib::Date& referenceDate,
                                const QuantLib::Date& resetDate,
                                const QuantLib::Date& maturityDate) {
        // Any day count gives the times their signs.
        const QuantLib::Actual365Fixed dayCounter;
        simulationGrid(dayCounter.yearFraction(referenceDate, resetDate),
                       dayCounter.yearFraction(referenceDate, maturityDate));
    }

    ForwardOptionResults priceForwardStartOption(
        const QuantLib::Date& referenceDate, QuantLib::Real moneyness,
        const QuantLib::Date& resetDate, const std::string& optionType,
        const QuantLib::Date& maturityDate, QuantLib::Size nPaths, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage, QuantLib::Size threads,
        const std::function<void()>& betweenBlocks) {
        const auto process = market.hestonModel->process();
        const auto slvProcess = ext::make_shared<QuantLib::HestonSLVProcess>(
            process, leverage, market.mixingFactor);

        const QuantLib::Handle<QuantLib::YieldTermStructure>& riskFreeRate =
            process->riskFreeRate();
        const QuantLib::DayCounter dayCounter = riskFreeRate->dayCounter();
        const QuantLib::Time resetTime = dayCounter.yearFraction(referenceDate, resetDate);
        const QuantLib::Time maturityTime =
            dayCounter.yearFraction(referenceDate, maturityDate);

        const QuantLib::TimeGrid grid = simulationGrid(resetTime, maturityTime);
        const QuantLib::Size resetIndex = grid.closestIndex(resetTime);
        const QuantLib::Size steps = grid.size() - 1;

        const SkippableSobolBrownianBridgeRsg sequence(slvProcess->factors(), steps);

        const auto payoff = ext::make_shared<QuantLib::PlainVanillaPayoff>(
            toOptionType(optionType), moneyness);

        // Block b simulates pairs [b * pairsPerBlock, ...) from their own
        // Sobol draws and writes each pair's sample in its place.
        std::vector<QuantLib::Real> samples(nPaths);
        const auto simulateBlock = [&](QuantLib::Size block) {
            const QuantLib::Size first = block * pairsPerBlock;
            const QuantLib::Size last = std::min<QuantLib::Size>(first + pairsPerBlock, nPaths);
            SkippableSobolBrownianBridgeRsg draws(sequence);
            draws.skipTo(static_cast<std::uint_least32_t>(first));
            QuantLib::MultiPathGenerator<SkippableSobolBrownianBridgeRsg> paths(
                slvProcess, grid, draws, false);
            for (QuantLib::Size i = first; i < last; ++i) {
                const QuantLib::Real plain =
                    forwardPayoff(paths.next().value, resetIndex, *payoff);
                const QuantLib::Real antithetic =
                    forwardPayoff(paths.antithetic().value, resetIndex, *payoff);
                samples[i] = 0.5 * plain + 0.5 * antithetic;
            }
        };
        QuantLib::Size threadsUsed = 1;
        if (threads > 1 && curvesReadableFromAnyThread(*process) &&
            surfaceReadableFromAnyThread(*leverage)) {
            // The first value the paths ask for, asked here on R's thread: a
            // calibrated model's leverage calibrates on first use, and a
            // failure is the one the first path would meet.
            leverage->localVol(0.0, process->s0()->value(), true);
            threadsUsed = threads;
        }
        const QuantLib::Size blocks = (nPaths + pairsPerBlock - 1) / pairsPerBlock;
        runBlocks(blocks, threadsUsed, simulateBlock, betweenBlocks);

        // One sample per antithetic pair, in pair order; the draws' own
        // weights are not used.
        QuantLib::GeneralStatistics statistics;
        statistics.reserve(samples.size());
        for (QuantLib::Real sample : samples)
            statistics.add(sample, 1.0);
        const QuantLib::Real mean = statistics.mean();
        const QuantLib::DiscountFactor discount = riskFreeRate->discount(grid.back());
        const double value = mean * discount;
        const double standardError = nPaths > 1 ? statistics.errorEstimate() * discount :
                                                  std::numeric_limits<double>::quiet_NaN();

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

        return ForwardOptionResults{value, impliedVol, standardError};
    }
}
