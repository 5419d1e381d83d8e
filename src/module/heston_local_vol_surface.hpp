// The module class HestonLocalVolSurface.

#ifndef skarvel_module_heston_local_vol_surface_hpp
#define skarvel_module_heston_local_vol_surface_hpp

#include "market/full_range_local_vol.hpp"

namespace skarvel {

    //! Module class HestonLocalVolSurface: built from (reference date,
    //! maturity date, HestonProcess). The constructor tabulates the local
    //! volatility of the pure Heston model (models/heston_local_vol_surface.hpp);
    //! queries interpolate in that table and never call R. Registered while
    //! it lives (adapters/instance_registry.hpp).
    class HestonLocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        HestonLocalVolSurface(QuantLib::Date referenceDate,
                              QuantLib::Date maturityDate,
                              Rcpp::S4 hestonProcess);
        ~HestonLocalVolSurface() override;
        HestonLocalVolSurface(const HestonLocalVolSurface&) = delete;
        HestonLocalVolSurface& operator=(const HestonLocalVolSurface&) = delete;

        //! The tabulated local volatility at (t, s), extrapolated.
        double localVolAt(double t, double s) const;

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        ext::shared_ptr<QuantLib::LocalVolTermStructure> surface_;
    };
}

#endif
