// The option vocabulary (words matched after upper-casing) and the
// Black-Scholes process used to invert model prices into implied volatilities.

#ifndef skarvel_pricers_option_terms_hpp
#define skarvel_pricers_option_terms_hpp

#include "market/shared_ptr.hpp"
#include <ql/exercise.hpp>
#include <ql/experimental/barrieroption/doublebarriertype.hpp>
#include <ql/instruments/barriertype.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <string>

namespace skarvel {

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
