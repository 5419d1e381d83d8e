// The spot densities of a calibrated SLV model, carried forward from the
// spot by the transposed steps of its finite-difference pricer. A backward
// solve prices one payoff by V0 = w' M1 ... MN g (w picks the spot and v0, Mk
// is the scheme's step k, g the payoff); running the transposed steps from w
// gives the row w' M1 ... MN once, and every European payoff of that date is
// then one sum: the prices of the pricer's own operator (QuantLib's
// FdmHestonOp with the leverage) under QuantLib's Hundsdorfer scheme, not of
// the Fokker-Planck calibration's discrete dynamics.

#ifndef skarvel_models_pricer_density_hpp
#define skarvel_models_pricer_density_hpp

#include "models/calibration_density.hpp"
#include <ql/processes/hestonprocess.hpp>
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>
#include <vector>

namespace skarvel {

    struct PricerDensities {
        std::vector<SpotDensitySlice> slices;
        //! the largest arrays the solve held at once
        std::size_t peakBytes;
    };

    //! The spot's density at each of `times` (ascending, positive) under the
    //! process with the leverage, mixed by `mixingFactor`; `localVol` sets
    //! the width of the spot grids.
    PricerDensities pricerSpotDensities(
        const QuantLib::ext::shared_ptr<QuantLib::HestonProcess>& process,
        QuantLib::Real mixingFactor,
        const QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>& localVol,
        const std::vector<QuantLib::Time>& times, const PricerDensityGrid& grid);
}

#endif
