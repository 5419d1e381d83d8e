// The Dupire local volatility of a pure Heston model, tabulated once.

#ifndef skarvel_models_heston_local_vol_surface_hpp
#define skarvel_models_heston_local_vol_surface_hpp

#include "market/shared_ptr.hpp"
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>
#include <ql/timegrid.hpp>

namespace skarvel {

    //! Weekly time steps from referenceDate up to maturityDate (52 x T,
    //! truncated; one step for a maturity within the first week).
    ext::shared_ptr<QuantLib::TimeGrid>
    hestonLocalVolTimeGrid(const QuantLib::Date& referenceDate,
                           const QuantLib::Date& maturityDate);

    //! The model's local volatility on the time grid's steps, over the spot
    //! grids of QuantLib's risk-neutral density calculator; where Dupire's
    //! formula fails, the long-run volatility stands in.
    ext::shared_ptr<QuantLib::LocalVolTermStructure>
    tabulatedHestonLocalVol(const ext::shared_ptr<QuantLib::TimeGrid>& timeGrid,
                            const ext::shared_ptr<QuantLib::HestonModel>& hestonModel);
}

#endif
