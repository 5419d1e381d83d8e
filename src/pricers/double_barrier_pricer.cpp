#include "pricers/fd_grid.hpp"
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/experimental/finitedifferences/fdhestondoublebarrierengine.hpp>

namespace skarvel {

    QuantLib::Real priceDoubleBarrierOption(
        QuantLib::DoubleBarrier::Type barrierType, QuantLib::Real barrierLo,
        QuantLib::Real barrierHi, QuantLib::Real rebate,
        const ext::shared_ptr<QuantLib::StrikedTypePayoff>& payoff,
        const ext::shared_ptr<QuantLib::Exercise>& exercise, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const FdSettings& fd) {
        QuantLib::DoubleBarrierOption option(barrierType, barrierLo, barrierHi, rebate,
                                             payoff, exercise);
        option.setPricingEngine(
            makeFdHestonEngine<QuantLib::FdHestonDoubleBarrierEngine>(market, leverage, fd));
        return option.NPV();
    }
}
