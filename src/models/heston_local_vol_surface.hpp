// The Dupire local volatility of a pure Heston model, tabulated once.

#ifndef skarvel_models_heston_local_vol_surface_hpp
#define skarvel_models_heston_local_vol_surface_hpp

#include "market/rfunction_term_structures.hpp"

namespace skarvel {

    //! Module class HestonLocalVolSurface: built from (reference date,
    //! maturity date, HestonProcess). The constructor tabulates the local
    //! volatility on weekly time steps up to maturity, over the spot grids
    //! of QuantLib's risk-neutral density calculator; queries interpolate
    //! in that table and never call R.
    class HestonLocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        HestonLocalVolSurface(QuantLib::Date referenceDate,
                              QuantLib::Date maturityDate,
                              Rcpp::S4 hestonProcess);

        //! The tabulated local volatility at (t, s), extrapolated.
        double localVolAt(double t, double s) const;

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        boost::shared_ptr<QuantLib::LocalVolTermStructure> surface_;
    };
}

#endif
