#include "market/edge_value_local_vol_surface.hpp"
#include <ql/math/comparison.hpp>
#include <algorithm>

namespace skarvel {

    namespace {

        // QuantLib keeps the grid of a FixedLocalVolSurface protected; a
        // pointer to a member, formed in a derived class, reads it.
        struct FixedLocalVolGrid : QuantLib::FixedLocalVolSurface {
            static const std::vector<QuantLib::Time>&
            times(const QuantLib::FixedLocalVolSurface& surface) {
                return surface.*(&FixedLocalVolGrid::times_);
            }
            static const std::vector<ext::shared_ptr<std::vector<QuantLib::Real>>>&
            spots(const QuantLib::FixedLocalVolSurface& surface) {
                return surface.*(&FixedLocalVolGrid::strikes_);
            }
        };
    }

    EdgeValueLocalVolSurface::EdgeValueLocalVolSurface(
        ext::shared_ptr<QuantLib::FixedLocalVolSurface> surface)
    : FullRangeLocalVolTermStructure(surface->referenceDate()),
      surface_(std::move(surface)), times_(FixedLocalVolGrid::times(*surface_)) {
        for (const auto& spots : FixedLocalVolGrid::spots(*surface_))
            spotRanges_.emplace_back(spots->front(), spots->back());
    }

    QuantLib::Volatility
    EdgeValueLocalVolSurface::localVolImpl(QuantLib::Time t, QuantLib::Real s) const {
        t = std::min(std::max(t, times_.front()), times_.back());
        // At a time node QuantLib reads that node's interpolation, the node
        // it finds as here; between nodes it clamps the spot itself.
        const auto node = std::lower_bound(times_.begin(), times_.end(), t) - times_.begin();
        if (QuantLib::close_enough(t, times_[node])) {
            const auto& range = spotRanges_[node];
            s = std::min(std::max(s, range.first), range.second);
        }
        return surface_->localVol(t, s, true);
    }
}
