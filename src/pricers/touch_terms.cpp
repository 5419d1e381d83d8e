/*
 * Turns the three touch words into terms, and the terms into a Black-Scholes instrument paired
 * with an analytic engine for it. One set of word tables feeds both the parser and the listed
 * vocabularies, so the two stay in step. Payment at the touch becomes an American digital struck
 * at the barrier, and payment at maturity a knock-in or knock-out on a payoff struck at 0. The
 * payment is examined before the kind, so callers depend on the parser's rule that a no-touch pays
 * at maturity.
 */
#include "pricers/touch_terms.hpp"
#include "pricers/option_terms.hpp"
#include <ql/exercise.hpp>
#include <ql/experimental/barrieroption/analyticdoublebarrierbinaryengine.hpp>
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/instruments/barrieroption.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/barrier/analyticbinarybarrierengine.hpp>
#include <ql/pricingengines/vanilla/analyticdigitalamericanengine.hpp>

namespace skarvel {

    namespace {
        // A barrier equal to the spot counts as an upper one.
        bool isDownBarrier(QuantLib::Real barrier,
                           const QuantLib::GeneralizedBlackScholesProcess& process) {
            return barrier < process.x0();
        }

        const NamedValue<TouchKind> touchKinds[] = {{"ONETOUCH", TouchKind::OneTouch},
                                                    {"NOTOUCH", TouchKind::NoTouch}};
        const NamedValue<TouchPayout> touchPayouts[] = {
            {"CASHORNOTHING", TouchPayout::Cash}, {"ASSETORNOTHING", TouchPayout::Asset}};
        const NamedValue<TouchPayment> touchPayments[] = {
            {"ATHIT", TouchPayment::AtHit}, {"ATEXPIRY", TouchPayment::AtExpiry}};

        constexpr const char* unknownTouchType = "unknown touch type";
        constexpr const char* unknownTouchPayout =
            "a touch pays cash or the asset: payoffType must be "
            "\"CASHORNOTHING\" or \"ASSETORNOTHING\"";
        constexpr const char* unknownPayment = "unknown payment type";
    }

    Vocabularies touchVocabularies() {
        return {{"touchType", vocabularyOf(touchKinds, unknownTouchType)},
                {"touchPayoffType", vocabularyOf(touchPayouts, unknownTouchPayout)},
                {"payment", vocabularyOf(touchPayments, unknownPayment)}};
    }

    ext::shared_ptr<QuantLib::StrikedTypePayoff> touchPayoffAtMaturity(TouchPayout payout) {
        if (payout == TouchPayout::Cash)
            return ext::make_shared<QuantLib::CashOrNothingPayoff>(QuantLib::Option::Call, 0.0,
                                                                   1.0);
        return ext::make_shared<QuantLib::AssetOrNothingPayoff>(QuantLib::Option::Call, 0.0);
    }

    TouchTerms toTouchTerms(const std::string& touchType, const std::string& payoffType,
                            const std::string& payment) {
        // A braced list is evaluated from left to right, so with several bad words the touch type
        // is reported first, then the payoff, then the payment.
        const TouchTerms terms{optionWordValue(touchKinds, touchType, unknownTouchType),
                               optionWordValue(touchPayouts, payoffType, unknownTouchPayout),
                               optionWordValue(touchPayments, payment, unknownPayment)};
        // Without this rule a no-touch paid at the touch would be built and priced as a one-touch,
        // since that branch never reads the kind.
        if (terms.kind == TouchKind::NoTouch && terms.payment == TouchPayment::AtHit)
            refuseInput("a no-touch pays at maturity: payment must be \"ATEXPIRY\"");
        return terms;
    }

    BlackScholesInstrument
    blackScholesTouch(const TouchTerms& terms, QuantLib::Real barrier,
                      const QuantLib::Date& maturity,
                      const ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>& process) {
        const bool down = isDownBarrier(barrier, *process);
        // The exercise period opens on the reference date of the risk-free curve, so touches count
        // from there up to maturity.
        const QuantLib::Date start = process->riskFreeRate()->referenceDate();
        if (terms.payment == TouchPayment::AtHit) {
            // An American digital struck at the barrier pays when the spot
            // first reaches it.
            const QuantLib::Option::Type side = down ? QuantLib::Option::Put : QuantLib::Option::Call;
            ext::shared_ptr<QuantLib::StrikedTypePayoff> payoff;
            // With spot 100, a barrier at 90 gives a put struck at 90 and one at 110 a call struck
            // at 110: each starts out of the money and enters it at the barrier.
            if (terms.payout == TouchPayout::Cash)
                payoff = ext::make_shared<QuantLib::CashOrNothingPayoff>(side, barrier, 1.0);
            else
                payoff = ext::make_shared<QuantLib::AssetOrNothingPayoff>(side, barrier);
            // The false flag makes the payment fall due at exercise, not at expiry; the barrier
            // option below passes true for the opposite.
            return {ext::make_shared<QuantLib::VanillaOption>(
                        payoff, ext::make_shared<QuantLib::AmericanExercise>(start, maturity, false)),
                    ext::make_shared<QuantLib::AnalyticDigitalAmericanEngine>(process)};
        }
        // A touch switches a one-touch on and a no-touch off. With spot 100 and a barrier at 90,
        // they are a down-and-in and a down-and-out, so the one-touch is valued directly, without
        // subtracting from a claim.
        const bool oneTouch = terms.kind == TouchKind::OneTouch;
        const QuantLib::Barrier::Type kind =
            down ? (oneTouch ? QuantLib::Barrier::DownIn : QuantLib::Barrier::DownOut)
                 : (oneTouch ? QuantLib::Barrier::UpIn : QuantLib::Barrier::UpOut);
        // The binary barrier engine accepts an American exercise that pays at expiry, hence the
        // start date and the true flag although the holder has nothing to decide.
        return {ext::make_shared<QuantLib::BarrierOption>(
                    kind, barrier, 0.0, touchPayoffAtMaturity(terms.payout),
                    ext::make_shared<QuantLib::AmericanExercise>(start, maturity, true)),
                ext::make_shared<QuantLib::AnalyticBinaryBarrierEngine>(process)};
    }

    BlackScholesInstrument blackScholesDoubleTouch(
        const TouchTerms& terms, QuantLib::Real barrierLo, QuantLib::Real barrierHi,
        const QuantLib::Date& maturity,
        const ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>& process) {
        // QuantLib's double-barrier binary engine pays its knock-ins at
        // maturity only.
        if (terms.payment == TouchPayment::AtHit)
            return {};
        const QuantLib::DoubleBarrier::Type kind = terms.kind == TouchKind::OneTouch ?
                                                       QuantLib::DoubleBarrier::KnockIn :
                                                       QuantLib::DoubleBarrier::KnockOut;
        // For a plain knock-in or knock-out this engine wants a European exercise, unlike the
        // single-barrier one above.
        return {ext::make_shared<QuantLib::DoubleBarrierOption>(
                    kind, barrierLo, barrierHi, 0.0, touchPayoffAtMaturity(TouchPayout::Cash),
                    ext::make_shared<QuantLib::EuropeanExercise>(maturity)),
                ext::make_shared<QuantLib::AnalyticDoubleBarrierBinaryEngine>(process)};
    }
}
