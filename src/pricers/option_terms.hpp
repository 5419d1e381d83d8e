// The option vocabulary (words matched after upper-casing) and the
// Black-Scholes process used to invert model prices into implied volatilities.

#ifndef skarvel_pricers_option_terms_hpp
#define skarvel_pricers_option_terms_hpp

#include "market/named_values.hpp"
#include "market/shared_ptr.hpp"
#include <ql/exercise.hpp>
#include <ql/experimental/barrieroption/doublebarriertype.hpp>
#include <ql/instruments/barriertype.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <boost/algorithm/string/case_conv.hpp>
#include <locale>
#include <string>

namespace skarvel {

    //! The value of an option word: matched exactly after upper-casing in
    //! the classic locale, in the order of the table.
    template <class T, std::size_t N>
    T optionWordValue(const NamedValue<T> (&table)[N], const std::string& word,
                      const char* unknown) {
        return valueNamed(table, boost::to_upper_copy(word, std::locale::classic()), unknown);
    }

    //! The option words by argument name, in the order they are checked.
    Vocabularies optionVocabularies();

    QuantLib::Option::Type toOptionType(const std::string& word);
    ext::shared_ptr<QuantLib::Exercise>
    toExercise(const std::string& word, const QuantLib::Date& maturity);
    ext::shared_ptr<QuantLib::StrikedTypePayoff>
    toPayoff(const std::string& optionType, const std::string& payoffType,
             QuantLib::Real strike);
    QuantLib::DoubleBarrier::Type toDoubleBarrierType(const std::string& word);
    QuantLib::Barrier::Type toBarrierType(const std::string& word);

    //! Spot and curves of the Heston process, with a constant volatility.
    ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>
    makeImpliedVolProcess(const ext::shared_ptr<QuantLib::HestonProcess>& process);
    //! The same, with its volatility read from the given quote, which an
    //! inversion then moves.
    ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>
    makeImpliedVolProcess(const ext::shared_ptr<QuantLib::HestonProcess>& process,
                          const ext::shared_ptr<QuantLib::SimpleQuote>& volatility);

    //! A Black-Scholes process with a constant spot, flat continuously
    //! compounded rates and a constant volatility, times from referenceDate.
    ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>
    flatBlackScholesProcess(const QuantLib::Date& referenceDate, QuantLib::Real spot,
                            QuantLib::Rate dividendYield, QuantLib::Rate riskFreeRate,
                            QuantLib::Volatility volatility);

    //! Settings of the implied-volatility searches.
    struct ImpliedVolSearch {
        QuantLib::Real accuracy;
        QuantLib::Size maxEvaluations;
        QuantLib::Volatility minVol;
        QuantLib::Volatility maxVol;
    };
    constexpr ImpliedVolSearch vanillaImpliedVolSearch{1e-8, 1000, 1e-7, 4.0};
    constexpr ImpliedVolSearch forwardImpliedVolSearch{1e-8, 200, 1e-4, 2.0};
}

#endif
