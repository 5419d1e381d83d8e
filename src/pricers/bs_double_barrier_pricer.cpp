/*
 * Values a European double-barrier option in closed form under Black-Scholes with flat market
 * data. The words for option, payoff and barrier type are turned into QuantLib objects, and the
 * payoff so built decides which analytic engine does the work.
 */
#include "pricers/pricers.hpp"
#include "pricers/option_terms.hpp"
#include <ql/experimental/barrieroption/analyticdoublebarrierbinaryengine.hpp>
#include <ql/experimental/barrieroption/analyticdoublebarrierengine.hpp>
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>

namespace skarvel {

    QuantLib::Real priceBlackScholesDoubleBarrierOption(
        const QuantLib::Date& referenceDate, QuantLib::Real barrierLo,
        QuantLib::Real barrierHi, QuantLib::Real rebate, const std::string& barrierType,
        QuantLib::Real strike, const std::string& optionType, const std::string& payoffType,
        const QuantLib::Date& maturityDate, QuantLib::Real spot, QuantLib::Rate dividendYield,
        QuantLib::Rate riskFreeRate, QuantLib::Volatility volatility) {
        const auto payoff = toPayoff(optionType, payoffType, strike);
        const auto exercise = ext::make_shared<QuantLib::EuropeanExercise>(maturityDate);
        const auto kind = toDoubleBarrierType(barrierType);
        QuantLib::DoubleBarrierOption option(kind, barrierLo, barrierHi, rebate,
                                             payoff, exercise);

        const auto process = flatBlackScholesProcess(referenceDate, spot, dividendYield,
                                                     riskFreeRate, volatility);

        // The choice rests on the payoff's class, not on the payoffType word: a plain call or put
        // goes to the vanilla double-barrier engine, any other payoff to the binary one. An engine
        // must be set before NPV is asked for.
        if (ext::dynamic_pointer_cast<QuantLib::PlainVanillaPayoff>(payoff))
            option.setPricingEngine(
                ext::make_shared<QuantLib::AnalyticDoubleBarrierEngine>(process));
        else
            option.setPricingEngine(
                ext::make_shared<QuantLib::AnalyticDoubleBarrierBinaryEngine>(process));

        return option.NPV();
    }
}
