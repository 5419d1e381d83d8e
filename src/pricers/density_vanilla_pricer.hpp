// European options priced against the density a calibration kept
// (models/calibration_density.hpp): the payoff integrated against the spot's
// density, taken piecewise linear in log-spot between the grid's nodes
// (through values corrected for the spread of linear interpolation) and
// integrated exactly. Between two time steps the Black total variance is
// interpolated linearly in time.

#ifndef skarvel_pricers_density_vanilla_pricer_hpp
#define skarvel_pricers_density_vanilla_pricer_hpp

#include "models/calibration_density.hpp"
#include <ql/option.hpp>

namespace skarvel {

    //! The value and the Black implied volatility, against the curves'
    //! forward; NaN for both if the strike lies outside a slice's spot grid,
    //! NaN for the volatility where no volatility gives the value.
    struct DensityPrice {
        QuantLib::Real value;
        QuantLib::Volatility impliedVol;
    };

    //! A European option maturing on the kept date `date` of `density`.
    DensityPrice priceFromDensity(const CalibrationDensity& density, const DensityDate& date,
                                  QuantLib::Option::Type type, QuantLib::Real strike);
}

#endif
