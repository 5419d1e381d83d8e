#include "pricers/option_terms.hpp"
#include "market/named_values.hpp"
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <boost/algorithm/string/case_conv.hpp>
#include <locale>

namespace skarvel {

    namespace {

        // Option words are matched exactly after upper-casing in the classic
        // locale, in the order of the table.
        template <class T, std::size_t N>
        T lookUp(const NamedValue<T> (&table)[N], const std::string& word,
                 const char* unknown) {
            return valueNamed(table, boost::to_upper_copy(word, std::locale::classic()),
                              unknown);
        }

        enum class PayoffKind { PlainVanilla, CashOrNothing, AssetOrNothing };

        constexpr QuantLib::Real cashOrNothingAmount = 1.0;
        constexpr QuantLib::Volatility impliedVolStartQuote = 0.25;
    }

    QuantLib::Option::Type toOptionType(const std::string& word) {
        static const NamedValue<QuantLib::Option::Type> table[] = {
            {"CALL", QuantLib::Option::Call}, {"PUT", QuantLib::Option::Put}};
        return lookUp(table, word, "unknown option type");
    }

    ext::shared_ptr<QuantLib::Exercise>
    toExercise(const std::string& word, const QuantLib::Date& maturity) {
        enum class Kind { European, American };
        static const NamedValue<Kind> table[] = {{"EUROPEAN", Kind::European},
                                           {"AMERICAN", Kind::American}};
        if (lookUp(table, word, "unknown exercise type") == Kind::European)
            return ext::make_shared<QuantLib::EuropeanExercise>(maturity);
        return ext::make_shared<QuantLib::AmericanExercise>(maturity);
    }

    ext::shared_ptr<QuantLib::StrikedTypePayoff>
    toPayoff(const std::string& optionType, const std::string& payoffType,
             QuantLib::Real strike) {
        static const NamedValue<PayoffKind> table[] = {
            {"PLAINVANILLA", PayoffKind::PlainVanilla},
            {"CASHORNOTHING", PayoffKind::CashOrNothing},
            {"ASSETORNOTHING", PayoffKind::AssetOrNothing}};
        const PayoffKind kind = lookUp(table, payoffType, "unknown payoff type");
        const QuantLib::Option::Type type = toOptionType(optionType);
        switch (kind) {
          case PayoffKind::PlainVanilla:
            return ext::make_shared<QuantLib::PlainVanillaPayoff>(type, strike);
          case PayoffKind::CashOrNothing:
            return ext::make_shared<QuantLib::CashOrNothingPayoff>(
                type, strike, cashOrNothingAmount);
          case PayoffKind::AssetOrNothing:
            break;
        }
        return ext::make_shared<QuantLib::AssetOrNothingPayoff>(type, strike);
    }

    QuantLib::DoubleBarrier::Type toDoubleBarrierType(const std::string& word) {
        static const NamedValue<QuantLib::DoubleBarrier::Type> table[] = {
            {"KNOCKIN", QuantLib::DoubleBarrier::KnockIn},
            {"KNOCKOUT", QuantLib::DoubleBarrier::KnockOut},
            {"KIKO", QuantLib::DoubleBarrier::KIKO},
            {"KOKI", QuantLib::DoubleBarrier::KOKI}};
        return lookUp(table, word, "unknown barrier type");
    }

    QuantLib::Barrier::Type toBarrierType(const std::string& word) {
        static const NamedValue<QuantLib::Barrier::Type> table[] = {
            {"DOWNIN", QuantLib::Barrier::DownIn},
            {"UPIN", QuantLib::Barrier::UpIn},
            {"DOWNOUT", QuantLib::Barrier::DownOut},
            {"UPOUT", QuantLib::Barrier::UpOut}};
        return lookUp(table, word, "unknown barrier type");
    }

    ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>
    makeImpliedVolProcess(const ext::shared_ptr<QuantLib::HestonProcess>& process) {
        return makeImpliedVolProcess(
            process, ext::make_shared<QuantLib::SimpleQuote>(impliedVolStartQuote));
    }

    ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>
    makeImpliedVolProcess(const ext::shared_ptr<QuantLib::HestonProcess>& process,
                          const ext::shared_ptr<QuantLib::SimpleQuote>& volatility) {
        const QuantLib::DayCounter dayCounter = process->riskFreeRate()->dayCounter();
        const QuantLib::NullCalendar calendar;
        const QuantLib::Date referenceDate = process->riskFreeRate()->referenceDate();
        const QuantLib::Handle<QuantLib::BlackVolTermStructure> blackVol(
            ext::make_shared<QuantLib::BlackConstantVol>(
                referenceDate, calendar, QuantLib::Handle<QuantLib::Quote>(volatility),
                dayCounter));
        return ext::make_shared<QuantLib::GeneralizedBlackScholesProcess>(
            process->s0(), process->dividendYield(), process->riskFreeRate(),
            blackVol);
    }
}
