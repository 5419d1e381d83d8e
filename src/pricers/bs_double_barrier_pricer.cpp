#include "pricers/pricers.hpp"
#include "pricers/option_terms.hpp"
#include <ql/experimental/barrieroption/analyticdoublebarrierbinaryengine.hpp>
#include <ql/experimental/barrieroption/analyticdoublebarrierengine.hpp>
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

namespace skarvel {

    namespace {
        QuantLib::Handle<QuantLib::YieldTermStructure>
        flatCurve(const QuantLib::Date& referenceDate, double rate) {
            return QuantLib::Handle<QuantLib::YieldTermStructure>(
                ext::make_shared<QuantLib::FlatForward>(
                    referenceDate, rate, QuantLib::Actual365Fixed()));
        }
    }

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

        const QuantLib::Handle<QuantLib::BlackVolTermStructure> blackVol(
            ext::make_shared<QuantLib::BlackConstantVol>(
                referenceDate, QuantLib::NullCalendar(),
                QuantLib::Handle<QuantLib::Quote>(
                    ext::make_shared<QuantLib::SimpleQuote>(volatility)),
                QuantLib::Actual365Fixed()));
        const auto riskFreeCurve = flatCurve(referenceDate, riskFreeRate);
        const auto dividendCurve = flatCurve(referenceDate, dividendYield);
        const QuantLib::Handle<QuantLib::Quote> spotQuote(
            ext::make_shared<QuantLib::SimpleQuote>(spot));
        const auto process = ext::make_shared<QuantLib::GeneralizedBlackScholesProcess>(
            spotQuote, dividendCurve, riskFreeCurve, blackVol);

        if (ext::dynamic_pointer_cast<QuantLib::PlainVanillaPayoff>(payoff))
            option.setPricingEngine(
                ext::make_shared<QuantLib::AnalyticDoubleBarrierEngine>(process));
        else
            option.setPricingEngine(
                ext::make_shared<QuantLib::AnalyticDoubleBarrierBinaryEngine>(process));

        return option.NPV();
    }
}
