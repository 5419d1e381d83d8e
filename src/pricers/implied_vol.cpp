#include "pricers/implied_vol.hpp"
#include "pricers/option_terms.hpp"
#include <cmath>
#include <limits>

namespace skarvel {

    namespace {
        constexpr QuantLib::Real accuracy = 1e-8;
        constexpr QuantLib::Size maxEvaluationsPerBracket = 1000;
        constexpr QuantLib::Volatility firstLowerBound = 1e-4;
        constexpr QuantLib::Volatility bracketWidth = 0.01;
        constexpr QuantLib::Size maxBrackets = 200;
    }

    double barrierImpliedVolatility(
        const QuantLib::BarrierOption& option, QuantLib::Real value,
        const ext::shared_ptr<QuantLib::HestonProcess>& process) {
        double impliedVol = std::numeric_limits<double>::quiet_NaN();
        QuantLib::Volatility lower = firstLowerBound;
        QuantLib::Size attemptsLeft = maxBrackets;
        do {
            // The bounds advance by repeated addition, drift included.
            const QuantLib::Volatility upper = lower + bracketWidth;
            try {
                impliedVol = option.impliedVolatility(
                    value, makeImpliedVolProcess(process), accuracy,
                    maxEvaluationsPerBracket, lower, upper);
            } catch (const QuantLib::Error&) {
            }
            lower = upper;
        } while (--attemptsLeft > 0 && std::isnan(impliedVol));
        return impliedVol;
    }
}
