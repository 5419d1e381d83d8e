/*
 * Two wrappers that hand each query on to another local volatility surface: one limits the value
 * that comes back, the other moves the time forward before it asks. Both take over the wrapped
 * surface's reference date and allow extrapolation, so a time moved past its last date is not
 * refused.
 */
#include "market/adjusted_local_vol_surfaces.hpp"
#include <ql/errors.hpp>
#include <algorithm>

namespace skarvel {

    CappedLocalVolSurface::CappedLocalVolSurface(
        ext::shared_ptr<QuantLib::LocalVolTermStructure> surface, QuantLib::Volatility cap)
    : FullRangeLocalVolTermStructure(surface->referenceDate()), surface_(std::move(surface)),
      cap_(cap) {}

    QuantLib::Volatility CappedLocalVolSurface::localVolImpl(QuantLib::Time t,
                                                             QuantLib::Real s) const {
        return std::min(cap_, surface_->localVol(t, s, true));
    }

    StepAheadLocalVolSurface::StepAheadLocalVolSurface(
        ext::shared_ptr<QuantLib::LocalVolTermStructure> surface,
        std::vector<QuantLib::Time> times, QuantLib::Real fraction)
    : FullRangeLocalVolTermStructure(surface->referenceDate()), surface_(std::move(surface)),
      times_(std::move(times)), fraction_(fraction) {
        QL_REQUIRE(times_.size() >= 2, "a time grid needs two nodes or more");
        QL_REQUIRE(fraction_ > 0.0 && fraction_ <= 1.0, "the fraction of a step must lie in (0, 1]");
    }

    QuantLib::Volatility StepAheadLocalVolSurface::localVolImpl(QuantLib::Time t,
                                                                QuantLib::Real s) const {
        // The step that starts at or before t; the first and last steps
        // stand for the times before and after the grid.
        const auto after = std::upper_bound(times_.begin(), times_.end(), t);
        // With nodes 0, 0.5, 1 and t = 0.6, i is 1, and a fraction of 0.5 reads the surface at
        // 0.85. The clamp gives 0 before the first node and 1 from t = 1 on, so i + 1 stays a
        // valid index.
        const auto i = std::min<std::ptrdiff_t>(
            std::max<std::ptrdiff_t>(after - times_.begin() - 1, 0), times_.size() - 2);
        return surface_->localVol(t + fraction_ * (times_[i + 1] - times_[i]), s, true);
    }
}
