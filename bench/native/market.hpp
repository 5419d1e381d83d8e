// The market of the native baseline as QuantLib objects: flat curves, the
// Heston model, and the surfaces that stand for the package's tabulated and
// calibrated leverages, each giving the values of the package's R function
// for the same data, over the whole range of dates and spots that the
// package's surfaces report (the finite-difference engines clamp the spot
// to it).

#ifndef skarvel_bench_market_hpp
#define skarvel_bench_market_hpp

#include "inputs.hpp"
#include <ql/models/equity/hestonmodel.hpp>
#include "market/data_term_structures.hpp"
#include "market/edge_value_local_vol_surface.hpp"
#include "market/full_range_local_vol.hpp"

namespace skarvel_bench {

    //! A calibrated model's leverage read as the package's leverageFunction
    //! reads it: with the edge values of its grid beyond it (the package's
    //! EdgeValueLocalVolSurface), NaN where QuantLib refuses.
    class CalibratedLeverage : public skarvel::FullRangeLocalVolTermStructure {
      public:
        explicit CalibratedLeverage(
            const QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage);

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t, QuantLib::Real s) const override;

      private:
        skarvel::EdgeValueLocalVolSurface leverage_;
    };

    //! The Heston process of the inputs ("spot", "kappa", ...) on flat
    //! curves "r" and "q", and its mixing factor.
    struct Market {
        QuantLib::ext::shared_ptr<QuantLib::HestonModel> hestonModel;
        QuantLib::Real mixingFactor;
    };
    Market marketFromInputs(const QuantLib::Date& referenceDate, const Inputs& inputs);

    //! The table `name` of the inputs ("<name>Times", "<name>Spots",
    //! "<name>Values", the values by columns as R holds them) as the
    //! package's grid surface, bilinear and flat outside the grid.
    QuantLib::ext::shared_ptr<skarvel::GridLocalVolSurface>
    gridFromInputs(const QuantLib::Date& referenceDate, const Inputs& inputs,
                   const std::string& name);
}

#endif
