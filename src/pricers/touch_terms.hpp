// The terms of one-touch and no-touch options (single and double barrier),
// their words, and their Black-Scholes counterparts, which the pricers invert
// model prices with.

#ifndef skarvel_pricers_touch_terms_hpp
#define skarvel_pricers_touch_terms_hpp

#include "market/named_values.hpp"
#include "market/shared_ptr.hpp"
#include <ql/instrument.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/pricingengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <string>

namespace skarvel {

    enum class TouchKind { OneTouch, NoTouch };
    enum class TouchPayout { Cash, Asset };
    enum class TouchPayment { AtHit, AtExpiry };

    //! A one-touch pays when a barrier is touched before maturity (at the
    //! touch or at maturity), a no-touch at maturity when none was; cash 1
    //! or the asset (at the touch, that is the barrier level).
    struct TouchTerms {
        TouchKind kind;
        TouchPayout payout;
        TouchPayment payment;
    };

    //! The words "ONETOUCH" or "NOTOUCH", "CASHORNOTHING" or
    //! "ASSETORNOTHING", "ATHIT" or "ATEXPIRY", in any case, checked in this
    //! order; a no-touch pays at maturity only.
    //! The touch words by argument name (the payoff's as "touchPayoffType").
    Vocabularies touchVocabularies();

    TouchTerms toTouchTerms(const std::string& touchType, const std::string& payoffType,
                            const std::string& payment);

    //! What a no-touch pays at maturity, cash 1 or the asset: a call struck
    //! at 0, which pays at every positive spot.
    ext::shared_ptr<QuantLib::StrikedTypePayoff> touchPayoffAtMaturity(TouchPayout payout);

    //! An instrument with the engine that values it, under a Black-Scholes
    //! process whose volatility a quote holds; no engine where QuantLib has
    //! none for the instrument.
    struct BlackScholesInstrument {
        ext::shared_ptr<QuantLib::Instrument> instrument;
        ext::shared_ptr<QuantLib::PricingEngine> engine;
    };

    //! The touch of one barrier under `process`: QuantLib's analytic binary
    //! barrier engine at maturity, its American digital engine at the touch.
    BlackScholesInstrument
    blackScholesTouch(const TouchTerms& terms, QuantLib::Real barrier,
                      const QuantLib::Date& maturity,
                      const ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>& process);

    //! The cash touch of two barriers under `process`: QuantLib's analytic
    //! double-barrier binary engine at maturity; none at the touch.
    BlackScholesInstrument blackScholesDoubleTouch(
        const TouchTerms& terms, QuantLib::Real barrierLo, QuantLib::Real barrierHi,
        const QuantLib::Date& maturity,
        const ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>& process);
}

#endif
