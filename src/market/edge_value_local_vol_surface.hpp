// A tabulated local volatility or leverage surface read with its edge values
// beyond its grid.

#ifndef skarvel_market_edge_value_local_vol_surface_hpp
#define skarvel_market_edge_value_local_vol_surface_hpp

#include "market/full_range_local_vol.hpp"
#include "market/shared_ptr.hpp"
#include <ql/termstructures/volatility/equityfx/fixedlocalvolsurface.hpp>
#include <utility>
#include <vector>

namespace skarvel {

    //! The grid of a FixedLocalVolSurface, which QuantLib keeps protected:
    //! its times, the spots of each time node and the values, one row per
    //! spot index and one column per time node.
    //! Its extrapolations below and above each node's spots, which QuantLib
    //! applies between time nodes, are kept with it.
    struct FixedLocalVolGrid {
        const std::vector<QuantLib::Time>& times;
        const std::vector<ext::shared_ptr<std::vector<QuantLib::Real>>>& spots;
        const QuantLib::Matrix& values;
        QuantLib::FixedLocalVolSurface::Extrapolation lowerExtrapolation, upperExtrapolation;
    };

    FixedLocalVolGrid fixedLocalVolGrid(const QuantLib::FixedLocalVolSurface& surface);

    //! QuantLib's FixedLocalVolSurface (the calibrated leverage of the SLV
    //! models, the tabulated Heston local volatility), with the value at the
    //! edge of the grid wherever the grid ends: in spot beyond each time
    //! node's spot range, in time before the first node and after the last.
    //! QuantLib extrapolates linearly in spot at its time nodes, which turns
    //! negative or huge far out, and reads before its array before the
    //! first node; between nodes it already takes each node's edge value.
    //! The surface reports every positive spot and every date as its range,
    //! so that the finite-difference operators, which clamp spots to that
    //! range, see the same values as a direct query.
    class EdgeValueLocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        explicit EdgeValueLocalVolSurface(
            ext::shared_ptr<QuantLib::FixedLocalVolSurface> surface);

        //! The table read, as QuantLib made it.
        const QuantLib::FixedLocalVolSurface& table() const { return *surface_; }

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        ext::shared_ptr<QuantLib::FixedLocalVolSurface> surface_;
        std::vector<QuantLib::Time> times_;
        //! the first and last spot of each time node
        std::vector<std::pair<QuantLib::Real, QuantLib::Real>> spotRanges_;
    };

    //! The surface of a calibrated model rebuilt from its grid (times, the
    //! spots of each time node, values with one row per spot index and one
    //! column per node, and the extrapolations): the same numbers as the
    //! surface the grid was read from, with QuantLib's linear interpolation
    //! in spot and the day counter of the models' curves.
    ext::shared_ptr<EdgeValueLocalVolSurface>
    edgeValueSurfaceFromGrid(const QuantLib::Date& referenceDate,
                             const std::vector<QuantLib::Time>& times,
                             const std::vector<std::vector<QuantLib::Real>>& spots,
                             const QuantLib::Matrix& values,
                             QuantLib::FixedLocalVolSurface::Extrapolation lowerExtrapolation,
                             QuantLib::FixedLocalVolSurface::Extrapolation upperExtrapolation);
}

#endif
