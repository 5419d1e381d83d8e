// The market of the native baseline as QuantLib objects: flat curves, the
// Heston model, and the surfaces that stand for the package's tabulated and
// calibrated leverages, each giving the values of the package's R function
// for the same data.

#ifndef skarvel_bench_market_hpp
#define skarvel_bench_market_hpp

#include "inputs.hpp"
#include <ql/math/matrix.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/termstructures/volatility/equityfx/fixedlocalvolsurface.hpp>
#include <utility>

namespace skarvel_bench {

    //! Local volatility over QuantLib's whole range of dates and spots, as
    //! the package's surfaces report theirs (the finite-difference engines
    //! clamp the spot to this range).
    class FullRangeSurface : public QuantLib::LocalVolTermStructure {
      public:
        explicit FullRangeSurface(const QuantLib::Date& referenceDate);
        QuantLib::Date maxDate() const override;
        QuantLib::Real minStrike() const override;
        QuantLib::Real maxStrike() const override;
    };

    //! A table of values on times by spots, interpolated bilinearly and
    //! flat outside the grid, with the arithmetic of the package's R
    //! function for tables (gridInterpolation in R/local-vol.R).
    class GridSurface : public FullRangeSurface {
      public:
        //! `values` holds the table by columns (spot after spot), as R does.
        GridSurface(const QuantLib::Date& referenceDate, std::vector<double> times,
                    std::vector<double> spots, const std::vector<double>& values);

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t, QuantLib::Real s) const override;

      private:
        std::vector<double> times_, spots_;
        QuantLib::Matrix values_;
    };

    //! A calibrated model's leverage (QuantLib's FixedLocalVolSurface) read
    //! as the package's leverageFunction reads it: with the values at the
    //! edge of the grid beyond it, in time and, at a time node, in spot (as
    //! src/market/edge_value_local_vol_surface.cpp does), and NaN where
    //! QuantLib refuses.
    class CalibratedLeverage : public FullRangeSurface {
      public:
        explicit CalibratedLeverage(
            const QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage);

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t, QuantLib::Real s) const override;

      private:
        QuantLib::ext::shared_ptr<QuantLib::FixedLocalVolSurface> leverage_;
        std::vector<QuantLib::Time> times_;
        std::vector<std::pair<QuantLib::Real, QuantLib::Real>> spotRanges_;
    };

    //! The Heston process of the inputs ("spot", "kappa", ...) on flat
    //! curves "r" and "q", and its mixing factor.
    struct Market {
        QuantLib::ext::shared_ptr<QuantLib::HestonModel> hestonModel;
        QuantLib::Real mixingFactor;
    };
    Market marketFromInputs(const QuantLib::Date& referenceDate, const Inputs& inputs);

    //! The table `name` of the inputs ("<name>Times", "<name>Spots",
    //! "<name>Values") as a GridSurface.
    QuantLib::ext::shared_ptr<GridSurface>
    gridFromInputs(const QuantLib::Date& referenceDate, const Inputs& inputs,
                   const std::string& name);
}

#endif
