// A local volatility adjusted on its way to a calibration: capped at a level,
// or read part of a step of the calibration's time grid later.

#ifndef skarvel_market_adjusted_local_vol_surfaces_hpp
#define skarvel_market_adjusted_local_vol_surfaces_hpp

#include "market/full_range_local_vol.hpp"
#include "market/shared_ptr.hpp"
#include <vector>

namespace skarvel {

    //! The smaller of a surface's value and a cap. A spike of the local
    //! volatility where no quote holds it (an Andreasen-Huge surface between
    //! sparse maturities, far below the quotes) drives the leverage to the
    //! calibrations' own limits; capped, it stays a volatility.
    class CappedLocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        CappedLocalVolSurface(ext::shared_ptr<QuantLib::LocalVolTermStructure> surface,
                              QuantLib::Volatility cap);

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        ext::shared_ptr<QuantLib::LocalVolTermStructure> surface_;
        QuantLib::Volatility cap_;
    };

    //! A surface read part of a step of a time grid later: at a time in
    //! [t_i, t_(i+1)) the value at t + f (t_(i+1) - t_i) for a fraction f
    //! in (0, 1], before the grid's first step by its first length and from
    //! its last node on by its last. QuantLib's Monte Carlo calibration sets
    //! the leverage of each node of its grid from the local volatility of
    //! the node before; handed this surface on its own grid with f = 1, it
    //! reads each node's own, with f = 1/2 the middle of the step before.
    class StepAheadLocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        //! `times`: at least two nodes, strictly increasing.
        StepAheadLocalVolSurface(ext::shared_ptr<QuantLib::LocalVolTermStructure> surface,
                                 std::vector<QuantLib::Time> times,
                                 QuantLib::Real fraction = 1.0);

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        ext::shared_ptr<QuantLib::LocalVolTermStructure> surface_;
        std::vector<QuantLib::Time> times_;
        QuantLib::Real fraction_;
    };
}

#endif
