/*
 * Inverts option prices into Black-Scholes volatilities in two ways. Vanilla and forward prices
 * get one search over a wide interval, after a check that the price exceeds its value at zero or
 * minimal volatility. Prices that may not be monotonic in the volatility are searched in narrow
 * brackets from the bottom up, stopping at the first root. QuantLib errors raised during a search
 * become NaN, while other exceptions pass through to the caller.
 */
#include "pricers/implied_vol.hpp"
#include <ql/exercise.hpp>
#include <ql/instruments/impliedvolatility.hpp>
#include <algorithm>
#include <cmath>
#include <limits>

namespace skarvel {

    namespace {
        constexpr QuantLib::Real accuracy = 1e-8;
        // The limit applies to each bracket separately, not to the whole search.
        constexpr QuantLib::Size maxEvaluationsPerBracket = 1000;
        constexpr QuantLib::Volatility firstLowerBound = 1e-4;
        constexpr QuantLib::Volatility bracketWidth = 0.01;
        // With steps of 0.01 from 1e-4, the last bracket ends near 2.0001, so higher volatilities
        // are not found.
        constexpr QuantLib::Size maxBrackets = 200;

        constexpr double noVolatility = std::numeric_limits<double>::quiet_NaN();

        // What a vanilla option is worth at a volatility of 0.
        QuantLib::Real vanillaLowerBound(const QuantLib::VanillaOption& option,
                                         const QuantLib::HestonProcess& process) {
            const auto payoff =
                ext::dynamic_pointer_cast<QuantLib::StrikedTypePayoff>(option.payoff());
            const QuantLib::Date maturity = option.exercise()->lastDate();
            const QuantLib::Real spot = process.s0()->value();
            // With spot 100, dividend discount 1 and risk-free discount 0.95, the forward is about
            // 105.26; a call struck at 100 then has a bound of 5.26 * 0.95, about 5.
            const QuantLib::Real forward = spot * process.dividendYield()->discount(maturity) /
                                           process.riskFreeRate()->discount(maturity);
            QuantLib::Real bound =
                (*payoff)(forward) * process.riskFreeRate()->discount(maturity);
            // An American option can be exercised at once, so its bound is also at least the
            // undiscounted payoff at today's spot.
            if (option.exercise()->type() == QuantLib::Exercise::American)
                bound = std::max(bound, (*payoff)(spot));
            return bound;
        }
    }

    namespace {
        // The instrument's value by the engine at the given volatility.
        QuantLib::Real valueAt(const QuantLib::Instrument& instrument,
                               const QuantLib::PricingEngine& engine,
                               QuantLib::SimpleQuote& volatility, QuantLib::Volatility sigma) {
            // The quote must move before the engine runs, and it stays at sigma afterwards. The
            // engine is driven directly, so the instrument's own cached results are neither used
            // nor changed.
            volatility.setValue(sigma);
            instrument.setupArguments(engine.getArguments());
            engine.getArguments()->validate();
            engine.calculate();
            const auto* results =
                dynamic_cast<const QuantLib::Instrument::results*>(engine.getResults());
            // This throws a QuantLib error, which the searches in this namespace turn into NaN or
            // a skipped bracket.
            QL_REQUIRE(results != nullptr, "the engine gives no value");
            return results->value;
        }
    }

    double vanillaImpliedVolatility(
        const QuantLib::VanillaOption& option, QuantLib::Real value,
        const ext::shared_ptr<QuantLib::HestonProcess>& process) {
        try {
            // The negated comparison also rejects a NaN value. The bound is computed inside the
            // try, so a curve that fails to give a discount factor leads to NaN as well.
            if (!(value > vanillaLowerBound(option, *process)))
                return noVolatility;
            const ImpliedVolSearch& search = vanillaImpliedVolSearch;
            return option.impliedVolatility(value, makeImpliedVolProcess(process),
                                            search.accuracy, search.maxEvaluations,
                                            search.minVol, search.maxVol);
        } catch (const QuantLib::Error&) {
            return noVolatility;
        }
    }

    double impliedVolatilityOrNaN(const QuantLib::Instrument& instrument,
                                  const QuantLib::PricingEngine& engine,
                                  QuantLib::SimpleQuote& volatility, QuantLib::Real value,
                                  const ImpliedVolSearch& search) {
        try {
            // The trial at minVol checks the low end before the solver starts; a value above the
            // price at maxVol is left to the solver, whose error becomes NaN.
            if (!(value > valueAt(instrument, engine, volatility, search.minVol)))
                return noVolatility;
            return QuantLib::detail::ImpliedVolatilityHelper::calculate(
                instrument, engine, volatility, value, search.accuracy, search.maxEvaluations,
                search.minVol, search.maxVol);
        } catch (const QuantLib::Error&) {
            return noVolatility;
        }
    }

    double lowestImpliedVolatility(
        QuantLib::Real value,
        const std::function<QuantLib::Volatility(QuantLib::Volatility,
                                                 QuantLib::Volatility)>& solve) {
        // NaN doubles as the "not found yet" mark that keeps the loop running, so solve may report
        // an empty bracket by returning NaN as well as by throwing.
        double impliedVol = noVolatility;
        if (!(value > 0.0))
            return impliedVol;
        QuantLib::Volatility lower = firstLowerBound;
        QuantLib::Size attemptsLeft = maxBrackets;
        // Going upwards makes the first root found the reported one. A root at 0.015 is missed by
        // [0.0001, 0.0101] and found in [0.0101, 0.0201], after which the loop ends. Two roots
        // inside one bracket leave both ends on the same side of the target, so that bracket
        // counts as empty.
        do {
            // The bounds advance by repeated addition, drift included.
            const QuantLib::Volatility upper = lower + bracketWidth;
            try {
                // When solve throws, the assignment does not happen and impliedVol is still NaN,
                // so the search moves on to the next bracket.
                impliedVol = solve(lower, upper);
            } catch (const QuantLib::Error&) {
            }
            lower = upper;
        } while (--attemptsLeft > 0 && std::isnan(impliedVol));
        return impliedVol;
    }

    double lowestImpliedVolatility(const QuantLib::Instrument& instrument,
                                   const QuantLib::PricingEngine& engine,
                                   QuantLib::SimpleQuote& volatility, QuantLib::Real value,
                                   QuantLib::Real maximum) {
        // An infinite or NaN price fails isfinite, and a finite one must also lie in [0, maximum].
        // Only the two ends of a bracket are tested, not the points the solver visits between
        // them.
        const auto sane = [&](QuantLib::Volatility sigma) {
            const QuantLib::Real v = valueAt(instrument, engine, volatility, sigma);
            return std::isfinite(v) && v >= 0.0 && v <= maximum;
        };
        return lowestImpliedVolatility(
            value, [&](QuantLib::Volatility lower, QuantLib::Volatility upper) {
                // Returning NaN skips just this bracket; the outer loop carries on with the next
                // one.
                if (!sane(lower) || !sane(upper))
                    return noVolatility;
                return QuantLib::detail::ImpliedVolatilityHelper::calculate(
                    instrument, engine, volatility, value, accuracy, maxEvaluationsPerBracket,
                    lower, upper);
            });
    }

    double barrierImpliedVolatility(
        const QuantLib::BarrierOption& option, QuantLib::Real value,
        const ext::shared_ptr<QuantLib::HestonProcess>& process) {
        // The option's own search throws when a bracket holds no sign change, which is the signal
        // the bracket loop relies on.
        return lowestImpliedVolatility(
            value, [&](QuantLib::Volatility lower, QuantLib::Volatility upper) {
                return option.impliedVolatility(value, makeImpliedVolProcess(process),
                                                accuracy, maxEvaluationsPerBracket, lower,
                                                upper);
            });
    }
}
