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
                boost::make_shared<QuantLib::FlatForward>(
                    referenceDate, rate, QuantLib::Actual365Fixed()));
        }
    }

    Rcpp::List bsDoubleNoTouchBarrierPricer(
        QuantLib::Date referenceDate, double barrierLo, double barrierHi,
        double rebate, const std::string& barrierType, double strike,
        const std::string& optionType, const std::string& payoffType,
        QuantLib::Date maturityDate, double spot, double dividendYield,
        double riskFreeRate, double volatility) {
        const auto payoff = toPayoff(optionType, payoffType, strike);
        const auto exercise = boost::make_shared<QuantLib::EuropeanExercise>(maturityDate);
        const auto kind = toDoubleBarrierType(barrierType);
        QuantLib::DoubleBarrierOption option(kind, barrierLo, barrierHi, rebate,
                                             payoff, exercise);

        const QuantLib::Handle<QuantLib::BlackVolTermStructure> blackVol(
            boost::make_shared<QuantLib::BlackConstantVol>(
                referenceDate, QuantLib::NullCalendar(),
                QuantLib::Handle<QuantLib::Quote>(
                    boost::make_shared<QuantLib::SimpleQuote>(volatility)),
                QuantLib::Actual365Fixed()));
        const auto riskFreeCurve = flatCurve(referenceDate, riskFreeRate);
        const auto dividendCurve = flatCurve(referenceDate, dividendYield);
        const QuantLib::Handle<QuantLib::Quote> spotQuote(
            boost::make_shared<QuantLib::SimpleQuote>(spot));
        const auto process = boost::make_shared<QuantLib::GeneralizedBlackScholesProcess>(
            spotQuote, dividendCurve, riskFreeCurve, blackVol);

        if (boost::dynamic_pointer_cast<QuantLib::PlainVanillaPayoff>(payoff))
            option.setPricingEngine(
                boost::make_shared<QuantLib::AnalyticDoubleBarrierEngine>(process));
        else
            option.setPricingEngine(
                boost::make_shared<QuantLib::AnalyticDoubleBarrierBinaryEngine>(process));

        return Rcpp::List::create(Rcpp::Named("value") = option.NPV());
    }
}
