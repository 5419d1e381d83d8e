// What the finite-difference Heston pricers share: the grid and scheme of an
// engine, their checks, the engines' common construction and the reading of
// a price with its Greeks.

#ifndef skarvel_pricers_fd_grid_hpp
#define skarvel_pricers_fd_grid_hpp

#include "market/shared_ptr.hpp"
#include "market/heston_model.hpp"
#include "market/input_error.hpp"
#include "pricers/pricers.hpp"
#include <ql/instruments/oneassetoption.hpp>
#include <ql/methods/finitedifferences/solvers/fdmbackwardsolver.hpp>
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>

namespace skarvel {

    //! The grid, damping and scheme of a finite-difference Heston engine.
    struct FdSettings {
        QuantLib::Size tGrid, xGrid, vGrid, dampingSteps;
        QuantLib::FdmSchemeDesc scheme;
    };

    //! The settings; QuantLib's FD Heston engines crash on a spot or
    //! variance grid of no points, so those counts are refused.
    inline FdSettings checkedFdSettings(unsigned int tGrid, unsigned int xGrid,
                                        unsigned int vGrid, unsigned int dampingSteps,
                                        const QuantLib::FdmSchemeDesc& scheme) {
        if (xGrid == 0)
            refuseInput("xGrid must be at least 1: a spot grid of 0 points cannot be solved");
        if (vGrid == 0)
            refuseInput("vGrid must be at least 1: a variance grid of 0 points cannot be solved");
        return {tGrid, xGrid, vGrid, dampingSteps, scheme};
    }

    //! A QuantLib FD Heston engine (or one of the same arguments) on the
    //! market's model, with the leverage and the market's mixing factor.
    template <class Engine>
    ext::shared_ptr<Engine>
    makeFdHestonEngine(const SLVMarket& market,
                       const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
                       const FdSettings& fd) {
        return ext::make_shared<Engine>(market.hestonModel, fd.tGrid, fd.xGrid, fd.vGrid,
                                        fd.dampingSteps, fd.scheme, leverage,
                                        market.mixingFactor);
    }

    //! The option's value and Greeks, in this order; its implied volatility
    //! is left NaN for the caller.
    inline OptionResults valueAndGreeks(const QuantLib::OneAssetOption& option) {
        OptionResults results;
        results.value = option.NPV();
        results.delta = option.delta();
        results.gamma = option.gamma();
        results.theta = option.theta();
        return results;
    }
}

#endif
