/*
 * Tabulates the local volatility of a Heston process once, at construction, and answers later
 * queries from that table. The object is registered under its address while it lives, with a
 * function that evaluates the table.
 */
#include "module/heston_local_vol_surface.hpp"
#include "models/heston_local_vol_surface.hpp"
#include "interop/guard.hpp"
#include "adapters/heston_process.hpp"
#include "adapters/instance_registry.hpp"

namespace skarvel {

    HestonLocalVolSurface::HestonLocalVolSurface(QuantLib::Date referenceDate,
                                                 QuantLib::Date maturityDate,
                                                 Rcpp::S4 hestonProcess)
    : FullRangeLocalVolTermStructure(referenceDate),
      surface_(guardedEntry([&] {
          const auto timeGrid = hestonLocalVolTimeGrid(referenceDate, maturityDate);
          return tabulatedHestonLocalVol(
              timeGrid, hestonModelFromProcess(referenceDate, hestonProcess));
      })) {
        // The function captures its own share of the table, not `this`, so a copy of it stays
        // usable after the object is gone.
        registerInstance(this, hestonLocalVolSurfaceKind, [surface = surface_](double t, double s) {
            return surface->localVol(t, s, true);
        });
    }

    HestonLocalVolSurface::~HestonLocalVolSurface() {
        unregisterInstance(this);
    }

    double HestonLocalVolSurface::localVolAt(double t, double s) const {
        // Must come before surface_ is read, since the check needs only the address.
        requireLiveInstance(this);
        return surface_->localVol(t, s, true);
    }

    QuantLib::Volatility HestonLocalVolSurface::localVolImpl(QuantLib::Time t,
                                                             QuantLib::Real s) const {
        // The last argument allows extrapolation, so points beyond the table's range are not
        // refused.
        return surface_->localVol(t, s, true);
    }
}
