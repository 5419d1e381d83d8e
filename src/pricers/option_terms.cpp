/*
 * Translates option words into QuantLib types, exercises and payoffs, and builds the Black-Scholes
 * processes used for pricing and inversion. The word tables feed both the exported vocabularies
 * and the conversion functions, so a word added to a table is listed and accepted together. One
 * pair of process builders borrows the spot and curves of a Heston process, and another builder
 * makes everything from plain numbers.
 */
#include "pricers/option_terms.hpp"
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

namespace skarvel {

    namespace {

        // These kinds exist only to be looked up by word; toPayoff and toExercise turn them into
        // QuantLib objects.
        enum class PayoffKind { PlainVanilla, CashOrNothing, AssetOrNothing };
        enum class ExerciseKind { European, American };

        // A cash-or-nothing option pays one unit, so its price is per unit of payout.
        constexpr QuantLib::Real cashOrNothingAmount = 1.0;
        constexpr QuantLib::Volatility impliedVolStartQuote = 0.25;

        // Words in these tables must be upper case: the lookup upper-cases its input before
        // comparing, so "call" matches "CALL" but a lower-case entry could not be matched.
        const NamedValue<QuantLib::Option::Type> optionTypes[] = {
            {"CALL", QuantLib::Option::Call}, {"PUT", QuantLib::Option::Put}};
        const NamedValue<ExerciseKind> exercises[] = {{"EUROPEAN", ExerciseKind::European},
                                                      {"AMERICAN", ExerciseKind::American}};
        const NamedValue<PayoffKind> payoffs[] = {{"PLAINVANILLA", PayoffKind::PlainVanilla},
                                                  {"CASHORNOTHING", PayoffKind::CashOrNothing},
                                                  {"ASSETORNOTHING", PayoffKind::AssetOrNothing}};
        const NamedValue<QuantLib::DoubleBarrier::Type> doubleBarriers[] = {
            {"KNOCKIN", QuantLib::DoubleBarrier::KnockIn},
            {"KNOCKOUT", QuantLib::DoubleBarrier::KnockOut},
            {"KIKO", QuantLib::DoubleBarrier::KIKO},
            {"KOKI", QuantLib::DoubleBarrier::KOKI}};
        const NamedValue<QuantLib::Barrier::Type> barriers[] = {
            {"DOWNIN", QuantLib::Barrier::DownIn},
            {"UPIN", QuantLib::Barrier::UpIn},
            {"DOWNOUT", QuantLib::Barrier::DownOut},
            {"UPOUT", QuantLib::Barrier::UpOut}};

        constexpr const char* unknownOptionType = "unknown option type";
        constexpr const char* unknownExercise = "unknown exercise type";
        constexpr const char* unknownPayoff = "unknown payoff type";
        // Single and double barrier words share this message.
        constexpr const char* unknownBarrier = "unknown barrier type";
    }

    Vocabularies optionVocabularies() {
        // Each entry pairs a table with the message its conversion function uses, so both must
        // change together. The order here is the order of checking, with the payoff before the
        // option type as in toPayoff.
        return {{"exerciseType", vocabularyOf(exercises, unknownExercise)},
                {"payoffType", vocabularyOf(payoffs, unknownPayoff)},
                {"optionType", vocabularyOf(optionTypes, unknownOptionType)},
                {"barrierType", vocabularyOf(barriers, unknownBarrier)},
                {"doubleBarrierType", vocabularyOf(doubleBarriers, unknownBarrier)}};
    }

    QuantLib::Option::Type toOptionType(const std::string& word) {
        return optionWordValue(optionTypes, word, unknownOptionType);
    }

    ext::shared_ptr<QuantLib::Exercise>
    toExercise(const std::string& word, const QuantLib::Date& maturity) {
        if (optionWordValue(exercises, word, unknownExercise) == ExerciseKind::European)
            return ext::make_shared<QuantLib::EuropeanExercise>(maturity);
        // Given only a last date, QuantLib's American exercise has no later start, so the option
        // can be exercised at any time up to maturity.
        return ext::make_shared<QuantLib::AmericanExercise>(maturity);
    }

    ext::shared_ptr<QuantLib::StrikedTypePayoff>
    toPayoff(const std::string& optionType, const std::string& payoffType,
             QuantLib::Real strike) {
        // The payoff word is looked up before the option type, so when both are unknown the payoff
        // is the one met first.
        const PayoffKind kind = optionWordValue(payoffs, payoffType, unknownPayoff);
        const QuantLib::Option::Type type = toOptionType(optionType);
        switch (kind) {
          case PayoffKind::PlainVanilla:
            return ext::make_shared<QuantLib::PlainVanillaPayoff>(type, strike);
          case PayoffKind::CashOrNothing:
            return ext::make_shared<QuantLib::CashOrNothingPayoff>(
                type, strike, cashOrNothingAmount);
          // Leaving the switch here lets the final return serve this kind, so the function ends in
          // a return on every path. A new PayoffKind without its own case would also become an
          // asset-or-nothing payoff.
          case PayoffKind::AssetOrNothing:
            break;
        }
        return ext::make_shared<QuantLib::AssetOrNothingPayoff>(type, strike);
    }

    QuantLib::DoubleBarrier::Type toDoubleBarrierType(const std::string& word) {
        return optionWordValue(doubleBarriers, word, unknownBarrier);
    }

    QuantLib::Barrier::Type toBarrierType(const std::string& word) {
        return optionWordValue(barriers, word, unknownBarrier);
    }

    ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>
    makeImpliedVolProcess(const ext::shared_ptr<QuantLib::HestonProcess>& process) {
        // The quote is created here and not handed back, so a caller who needs to move the
        // volatility must use the overload that takes one.
        return makeImpliedVolProcess(
            process, ext::make_shared<QuantLib::SimpleQuote>(impliedVolStartQuote));
    }

    ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>
    makeImpliedVolProcess(const ext::shared_ptr<QuantLib::HestonProcess>& process,
                          const ext::shared_ptr<QuantLib::SimpleQuote>& volatility) {
        // The volatility takes its day count and reference date from the risk-free curve, so that
        // variance and discounting measure the same time to a given date.
        const QuantLib::DayCounter dayCounter = process->riskFreeRate()->dayCounter();
        const QuantLib::NullCalendar calendar;
        const QuantLib::Date referenceDate = process->riskFreeRate()->referenceDate();
        // The handle refers to the caller's quote rather than copying its number, so a later
        // setValue changes the volatility this process sees. The searches depend on that to try
        // one volatility after another on a single process.
        const QuantLib::Handle<QuantLib::BlackVolTermStructure> blackVol(
            ext::make_shared<QuantLib::BlackConstantVol>(
                referenceDate, calendar, QuantLib::Handle<QuantLib::Quote>(volatility),
                dayCounter));
        // The dividend curve comes before the risk-free curve. Both have the same type, so
        // swapping them would compile and silently give wrong forwards. The spot and curves are
        // the Heston process's own handles, so changes to them show here too.
        return ext::make_shared<QuantLib::GeneralizedBlackScholesProcess>(
            process->s0(), process->dividendYield(), process->riskFreeRate(),
            blackVol);
    }

    ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>
    flatBlackScholesProcess(const QuantLib::Date& referenceDate, QuantLib::Real spot,
                            QuantLib::Rate dividendYield, QuantLib::Rate riskFreeRate,
                            QuantLib::Volatility volatility) {
        // One day count serves both curves and the volatility, which keeps their times consistent.
        const QuantLib::Actual365Fixed dayCounter;
        // Passing a fixed reference date ties each curve to that date rather than to the global
        // evaluation date.
        const auto flatCurve = [&](QuantLib::Rate rate) {
            return QuantLib::Handle<QuantLib::YieldTermStructure>(
                ext::make_shared<QuantLib::FlatForward>(referenceDate, rate, dayCounter));
        };
        const QuantLib::Handle<QuantLib::BlackVolTermStructure> blackVol(
            ext::make_shared<QuantLib::BlackConstantVol>(
                referenceDate, QuantLib::NullCalendar(),
                QuantLib::Handle<QuantLib::Quote>(
                    ext::make_shared<QuantLib::SimpleQuote>(volatility)),
                dayCounter));
        // The quotes for the spot and volatility are new and held by nothing outside this process,
        // which keeps the two constant. As above, the dividend curve is the first of the two
        // curves.
        return ext::make_shared<QuantLib::GeneralizedBlackScholesProcess>(
            QuantLib::Handle<QuantLib::Quote>(ext::make_shared<QuantLib::SimpleQuote>(spot)),
            flatCurve(dividendYield), flatCurve(riskFreeRate), blackVol);
    }
}
