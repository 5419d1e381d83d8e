/*
 * Prices double-barrier options under Heston with a leverage surface by finite differences. A
 * knock-in is assembled from up to three solves that share the same market, leverage and grid
 * settings; any other barrier type goes straight to the engine with its rebate.
 */
#include "pricers/fd_grid.hpp"
#include "pricers/touch_terms.hpp"
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/experimental/finitedifferences/fdhestondoublebarrierengine.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/vanilla/fdhestonvanillaengine.hpp>

namespace skarvel {

    namespace {

        QuantLib::Real knockOutValue(QuantLib::Real barrierLo, QuantLib::Real barrierHi,
                                     QuantLib::Real rebate,
                                     const ext::shared_ptr<QuantLib::StrikedTypePayoff>& payoff,
                                     const ext::shared_ptr<QuantLib::Exercise>& exercise,
                                     const SLVMarket& market,
                                     const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
                                     const FdSettings& fd) {
            QuantLib::DoubleBarrierOption option(QuantLib::DoubleBarrier::KnockOut, barrierLo,
                                                 barrierHi, rebate, payoff, exercise);
            option.setPricingEngine(
                makeFdHestonEngine<QuantLib::FdHestonDoubleBarrierEngine>(market, leverage, fd));
            return option.NPV();
        }

        // QuantLib's engine solves knock-outs only. A knock-in pays the
        // payoff where a barrier was touched and its rebate at maturity
        // where none was: the option without barriers less the knock-out,
        // plus the rebate times the double no-touch. Knocked in at the
        // start, it is the option without barriers.
        QuantLib::Real knockInValue(QuantLib::Real barrierLo, QuantLib::Real barrierHi,
                                    QuantLib::Real rebate,
                                    const ext::shared_ptr<QuantLib::StrikedTypePayoff>& payoff,
                                    const ext::shared_ptr<QuantLib::Exercise>& exercise,
                                    const SLVMarket& market,
                                    const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
                                    const FdSettings& fd) {
            QuantLib::VanillaOption withoutBarriers(payoff, exercise);
            withoutBarriers.setPricingEngine(
                makeFdHestonEngine<QuantLib::FdHestonVanillaEngine>(market, leverage, fd));
            const QuantLib::Real spot = market.hestonModel->process()->s0()->value();
            // The comparison includes the barriers: with barriers 90 and 110, a spot of exactly 90
            // is already knocked in. The rebate then plays no part, as it is due only if no
            // barrier is touched.
            if (spot <= barrierLo || spot >= barrierHi)
                return withoutBarriers.NPV();
            // The knock-out is taken with a rebate of 0, because a rebate there would be paid on
            // the paths that touch, and subtracting it would distort the parity. The knock-in's
            // own rebate is added separately below.
            QuantLib::Real value = withoutBarriers.NPV() -
                knockOutValue(barrierLo, barrierHi, 0.0, payoff, exercise, market, leverage, fd);
            // The no-touch is a knock-out of a cash payoff, scaled by the rebate. With 10 for the
            // option without barriers, 4 for the knock-out, a rebate of 2 and a no-touch worth
            // 0.3, the value is 10 - 4 + 2 * 0.3 = 6.6. A zero rebate skips this third solve.
            if (rebate != 0.0)
                value += rebate * knockOutValue(barrierLo, barrierHi, 0.0,
                                                touchPayoffAtMaturity(TouchPayout::Cash),
                                                exercise, market, leverage, fd);
            return value;
        }
    }

    QuantLib::Real priceDoubleBarrierOption(
        QuantLib::DoubleBarrier::Type barrierType, QuantLib::Real barrierLo,
        QuantLib::Real barrierHi, QuantLib::Real rebate,
        const ext::shared_ptr<QuantLib::StrikedTypePayoff>& payoff,
        const ext::shared_ptr<QuantLib::Exercise>& exercise, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const FdSettings& fd) {
        // Knock-ins must leave here, before the engine below is set up, since that engine cannot
        // solve them.
        if (barrierType == QuantLib::DoubleBarrier::KnockIn)
            return knockInValue(barrierLo, barrierHi, rebate, payoff, exercise, market, leverage,
                                fd);
        QuantLib::DoubleBarrierOption option(barrierType, barrierLo, barrierHi, rebate,
                                             payoff, exercise);
        option.setPricingEngine(
            makeFdHestonEngine<QuantLib::FdHestonDoubleBarrierEngine>(market, leverage, fd));
        return option.NPV();
    }
}
