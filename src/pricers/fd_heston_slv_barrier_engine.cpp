/*
 * Prices a barrier option on a Heston model with a leverage function by delegating to QuantLib
 * finite-difference engines and combining their values and greeks. The knock-out on the same side
 * of the spot is always solved first and its figures go into the results. For a knock-out that is
 * the answer; for a knock-in, a vanilla and a rebate leg are solved too and the stored figures are
 * subtracted from their sum. Each leg gets the same time grid, scheme, leverage and mixing factor.
 */
#include "pricers/fd_heston_slv_barrier_engine.hpp"
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/barrier/fdhestonbarrierengine.hpp>
#include <ql/pricingengines/barrier/fdhestonrebateengine.hpp>
#include <ql/pricingengines/vanilla/fdhestonvanillaengine.hpp>
#include <algorithm>

namespace skarvel {

    namespace {
        bool isKnockIn(QuantLib::Barrier::Type kind) {
            return kind == QuantLib::Barrier::DownIn || kind == QuantLib::Barrier::UpIn;
        }

        // A knock-out type comes back unchanged, so calculate can call this for either family
        // without testing first.
        QuantLib::Barrier::Type knockOutOnSameSide(QuantLib::Barrier::Type kind) {
            switch (kind) {
              case QuantLib::Barrier::DownIn:
                return QuantLib::Barrier::DownOut;
              case QuantLib::Barrier::UpIn:
                return QuantLib::Barrier::UpOut;
              default:
                return kind;
            }
        }

        // QuantLib's rebate leg runs on a coarser grid with less damping.
        constexpr QuantLib::Size rebateXGridMin = 20, rebateVGridMin = 10;
    }

    FdHestonSLVBarrierEngine::FdHestonSLVBarrierEngine(
        const ext::shared_ptr<QuantLib::HestonModel>& model, QuantLib::Size tGrid,
        QuantLib::Size xGrid, QuantLib::Size vGrid, QuantLib::Size dampingSteps,
        const QuantLib::FdmSchemeDesc& schemeDesc,
        ext::shared_ptr<QuantLib::LocalVolTermStructure> leverageFct,
        QuantLib::Real mixingFactor)
    : GenericModelEngine(model), tGrid_(tGrid), xGrid_(xGrid), vGrid_(vGrid),
      dampingSteps_(dampingSteps), schemeDesc_(schemeDesc),
      leverageFct_(std::move(leverageFct)), mixingFactor_(mixingFactor) {}

    void FdHestonSLVBarrierEngine::calculate() const {
        const auto payoff =
            ext::dynamic_pointer_cast<QuantLib::StrikedTypePayoff>(arguments_.payoff);
        const QuantLib::Barrier::Type kind = arguments_.barrierType;

        QuantLib::BarrierOption knockOut(knockOutOnSameSide(kind), arguments_.barrier,
                                         arguments_.rebate, payoff, arguments_.exercise);
        // The nested option needs its own engine, since NPV and the greeks below are computed
        // through it.
        knockOut.setPricingEngine(ext::make_shared<QuantLib::FdHestonBarrierEngine>(
            *model_, tGrid_, xGrid_, vGrid_, dampingSteps_, schemeDesc_, leverageFct_,
            mixingFactor_));
        // For a knock-in these four figures are only intermediate: the last four assignments read
        // them back as the knock-out leg, so they must be stored before that point.
        results_.value = knockOut.NPV();
        results_.delta = knockOut.delta();
        results_.gamma = knockOut.gamma();
        results_.theta = knockOut.theta();
        if (!isKnockIn(kind))
            return;

        QuantLib::VanillaOption vanilla(payoff, arguments_.exercise);
        vanilla.setPricingEngine(ext::make_shared<QuantLib::FdHestonVanillaEngine>(
            *model_, tGrid_, xGrid_, vGrid_, dampingSteps_, schemeDesc_, leverageFct_,
            mixingFactor_));

        // This leg keeps the knock-in type, unlike the knock-out above, and is worth the rebate
        // whether or not the barrier is touched.
        QuantLib::BarrierOption rebate(kind, arguments_.barrier, arguments_.rebate,
                                       payoff, arguments_.exercise);
        // Zero or one damping step gives 0 here, and two or more give 1. The leg's space grids are
        // a quarter of the main ones with a floor: xGrid 100 gives 25 and xGrid 60 gives 20, while
        // vGrid 30 gives 10 rather than 7.
        const QuantLib::Size rebateDampingSteps =
            dampingSteps_ > 0 ? std::min(QuantLib::Size(1), dampingSteps_ / 2) : 0;
        rebate.setPricingEngine(ext::make_shared<QuantLib::FdHestonRebateEngine>(
            *model_, tGrid_, std::max(rebateXGridMin, xGrid_ / 4),
            std::max(rebateVGridMin, vGrid_ / 4), rebateDampingSteps, schemeDesc_,
            leverageFct_, mixingFactor_));

        // With a rebate of 5, a touched path gives vanilla + 5 - 5, the vanilla, and an untouched
        // one gives vanilla + 5 - vanilla, the rebate. The greeks follow the same sum because it
        // is linear.
        results_.value = vanilla.NPV() + rebate.NPV() - results_.value;
        results_.delta = vanilla.delta() + rebate.delta() - results_.delta;
        results_.gamma = vanilla.gamma() + rebate.gamma() - results_.gamma;
        results_.theta = vanilla.theta() + rebate.theta() - results_.theta;
    }
}
