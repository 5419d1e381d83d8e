/*
 * Prices touches by solving a knock-out on the finite-difference Heston grid. A payment at the
 * touch is the knock-out's rebate with a zero payoff; a no-touch is its payoff with a zero rebate;
 * a one-touch paid at maturity is derived from that no-touch. The final value is then inverted to
 * a Black-Scholes volatility through the instrument and engine that the touch terms supply. The
 * terms must already be consistent, because a payment at the touch is priced as a one-touch
 * without looking at the kind.
 */
#include "pricers/touch_pricers.hpp"
#include "pricers/fd_grid.hpp"
#include "pricers/implied_vol.hpp"
#include "pricers/option_terms.hpp"
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/experimental/finitedifferences/fdhestondoublebarrierengine.hpp>
#include <ql/instruments/barrieroption.hpp>
#include <ql/pricingengines/barrier/fdhestonbarrierengine.hpp>
#include <algorithm>
#include <limits>

namespace skarvel {

    namespace {

        constexpr QuantLib::Real nothing = 0.0;

        // A knock-out that pays nothing at maturity: only its rebate, paid
        // at the touch.
        ext::shared_ptr<QuantLib::StrikedTypePayoff> zeroPayoff() {
            // The strike does not matter here, since the cash is 0 on either side of it.
            return ext::make_shared<QuantLib::CashOrNothingPayoff>(QuantLib::Option::Call, 0.0,
                                                                   nothing);
        }

        // A one-touch paid at maturity is what the claim pays at maturity
        // (cash 1 or the asset) less the no-touch: the claim's value and its
        // delta (its gamma is 0).
        OptionResults oneTouchFromNoTouch(const OptionResults& noTouch, TouchPayout payout,
                                          const QuantLib::Date& maturity,
                                          const QuantLib::HestonProcess& process) {
            QuantLib::Real claim, claimDelta;
            if (payout == TouchPayout::Cash) {
                claim = process.riskFreeRate()->discount(maturity);
                claimDelta = 0.0;
            } else {
                // The asset delivered at maturity is worth the spot less the dividends missed
                // until then: spot 100 and a dividend discount of 0.98 give a claim of 98 with a
                // delta of 0.98.
                claimDelta = process.dividendYield()->discount(maturity);
                claim = process.s0()->value() * claimDelta;
            }
            // Touched and untouched exclude each other and cover every path, so the two options
            // add up to the claim. For cash discounted at 0.95, a no-touch worth 0.60 with delta
            // 0.02 gives a one-touch worth 0.35 with delta -0.02.
            OptionResults oneTouch;
            oneTouch.value = claim - noTouch.value;
            oneTouch.delta = claimDelta - noTouch.delta;
            oneTouch.gamma = -noTouch.gamma;
            return oneTouch;
        }

        // A touch reports no theta: a one-touch paid at maturity is not one
        // instrument's solve.
        OptionResults valueAndSpotGreeks(const QuantLib::OneAssetOption& option) {
            OptionResults results;
            // NPV runs the engine; the delta and gamma are then read from the same solve.
            results.value = option.NPV();
            results.delta = option.delta();
            results.gamma = option.gamma();
            results.theta = std::numeric_limits<QuantLib::Real>::quiet_NaN();
            return results;
        }

        // The most a touch can pay: cash 1, or the asset (at the touch, the
        // barrier), the payment at maturity discounted.
        QuantLib::Real mostPaid(TouchPayout payout, QuantLib::Real barrier,
                                const QuantLib::Date& maturity,
                                const QuantLib::HestonProcess& process) {
            // With a negative rate the discount factor exceeds 1, say 1.01, and the payment at
            // maturity is then the larger bound.
            if (payout == TouchPayout::Cash)
                return std::max(1.0, process.riskFreeRate()->discount(maturity));
            // With spot 100 and a dividend discount of 0.98, a barrier at 120 gives a bound of 120
            // and one at 80 gives 98.
            return std::max(barrier,
                            process.s0()->value() * process.dividendYield()->discount(maturity));
        }

        double touchImpliedVolatility(const BlackScholesInstrument& touch,
                                      const ext::shared_ptr<QuantLib::SimpleQuote>& volatility,
                                      QuantLib::Real value, QuantLib::Real maximum) {
            // Without an engine the instrument is null too, so this test must come before both are
            // dereferenced. The model value stays usable and just the volatility is NaN.
            if (!touch.engine)
                return std::numeric_limits<double>::quiet_NaN();
            return lowestImpliedVolatility(*touch.instrument, *touch.engine, *volatility, value,
                                           maximum);
        }
    }

    OptionResults priceTouchOption(
        const TouchTerms& terms, QuantLib::Real barrier, const QuantLib::Date& maturity,
        const SLVMarket& market, const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const FdSettings& fd) {
        const auto process = market.hestonModel->process();
        const QuantLib::Real spot = process->s0()->value();
        // The comparison is exact. Past it the barrier lies strictly on one side of the spot,
        // which the choice of direction below relies on.
        if (barrier == spot)
            refuseInput("the barrier equals the spot: the option is touched at the start");
        const QuantLib::Barrier::Type knockOut =
            barrier < spot ? QuantLib::Barrier::DownOut : QuantLib::Barrier::UpOut;
        const auto exercise = ext::make_shared<QuantLib::EuropeanExercise>(maturity);
        const auto engine = makeFdHestonEngine<QuantLib::FdHestonBarrierEngine>(market, leverage, fd);

        OptionResults results;
        if (terms.payment == TouchPayment::AtHit) {
            // At the touch the asset is worth the barrier.
            const QuantLib::Real paid = terms.payout == TouchPayout::Cash ? 1.0 : barrier;
            // The rebate carries the whole value: for the asset and a barrier at 110 it is 110,
            // paid when the spot gets there.
            QuantLib::BarrierOption oneTouch(knockOut, barrier, paid, zeroPayoff(), exercise);
            oneTouch.setPricingEngine(engine);
            results = valueAndSpotGreeks(oneTouch);
        } else {
            // With no rebate a touched path is worth nothing, so the value comes from the paths
            // that reach maturity untouched.
            QuantLib::BarrierOption noTouch(knockOut, barrier, nothing,
                                            touchPayoffAtMaturity(terms.payout), exercise);
            noTouch.setPricingEngine(engine);
            results = valueAndSpotGreeks(noTouch);
            if (terms.kind == TouchKind::OneTouch)
                results = oneTouchFromNoTouch(results, terms.payout, maturity, *process);
        }

        // The touch's process and the search must hold the same quote, so that a volatility set by
        // the search reaches the engine. The inversion comes last because it needs the value of
        // the touch asked for, after any conversion from the no-touch.
        const auto volatility = ext::make_shared<QuantLib::SimpleQuote>(0.0);
        results.impliedVol = touchImpliedVolatility(
            blackScholesTouch(terms, barrier, maturity, makeImpliedVolProcess(process, volatility)),
            volatility, results.value, mostPaid(terms.payout, barrier, maturity, *process));
        return results;
    }

    // Both the model price and its Black-Scholes counterpart take the payout as cash 1, without
    // reading it from the terms.
    OptionResults priceDoubleTouchOption(
        const TouchTerms& terms, QuantLib::Real barrierLo, QuantLib::Real barrierHi,
        const QuantLib::Date& maturity, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage, const FdSettings& fd) {
        const auto process = market.hestonModel->process();
        const auto exercise = ext::make_shared<QuantLib::EuropeanExercise>(maturity);
        const auto engine =
            makeFdHestonEngine<QuantLib::FdHestonDoubleBarrierEngine>(market, leverage, fd);

        OptionResults results;
        if (terms.payment == TouchPayment::AtHit) {
            // The same rebate of 1 is due at whichever barrier is reached first, and it ends the
            // option, so it is paid at most once.
            QuantLib::DoubleBarrierOption oneTouch(QuantLib::DoubleBarrier::KnockOut, barrierLo,
                                                   barrierHi, 1.0, zeroPayoff(), exercise);
            oneTouch.setPricingEngine(engine);
            results = valueAndSpotGreeks(oneTouch);
        } else {
            QuantLib::DoubleBarrierOption noTouch(QuantLib::DoubleBarrier::KnockOut, barrierLo,
                                                  barrierHi, nothing,
                                                  touchPayoffAtMaturity(TouchPayout::Cash), exercise);
            noTouch.setPricingEngine(engine);
            results = valueAndSpotGreeks(noTouch);
            if (terms.kind == TouchKind::OneTouch)
                results = oneTouchFromNoTouch(results, TouchPayout::Cash, maturity, *process);
        }

        const auto volatility = ext::make_shared<QuantLib::SimpleQuote>(0.0);
        // The upper barrier merely fills an argument of the bound, which for cash depends on the
        // discount factor alone.
        results.impliedVol = touchImpliedVolatility(
            blackScholesDoubleTouch(terms, barrierLo, barrierHi, maturity,
                                    makeImpliedVolProcess(process, volatility)),
            volatility, results.value, mostPaid(TouchPayout::Cash, barrierHi, maturity, *process));
        return results;
    }

    QuantLib::Real blackScholesTouchValue(
        const TouchTerms& terms, QuantLib::Real barrierLo, QuantLib::Real barrierHi,
        const QuantLib::Date& maturity,
        const ext::shared_ptr<QuantLib::GeneralizedBlackScholesProcess>& process) {
        // A null upper barrier selects the single touch, and the lower argument is then the
        // barrier even if it lies above the spot.
        const BlackScholesInstrument touch =
            barrierHi == QuantLib::Null<QuantLib::Real>() ?
                blackScholesTouch(terms, barrierLo, maturity, process) :
                blackScholesDoubleTouch(terms, barrierLo, barrierHi, maturity, process);
        // Here the value is the whole result, so a lacking engine is refused instead of giving
        // NaN. The instrument is null in that case, which is why the check precedes its use.
        if (!touch.engine)
            refuseInput("QuantLib has no Black-Scholes engine for a double touch paid at the touch");
        touch.instrument->setPricingEngine(touch.engine);
        return touch.instrument->NPV();
    }
}
