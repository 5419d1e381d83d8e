/*
 * Serves a tabulated QuantLib surface with edge values outside its grid. Construction copies the
 * time nodes and the first and last spot of each node from the table's protected members. A query
 * first clamps the time, then the spot if the time falls on a node, and passes both to the wrapped
 * table for interpolation.
 */
#include "market/edge_value_local_vol_surface.hpp"
#include "market/interruption.hpp"
#include <ql/math/comparison.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <algorithm>

namespace skarvel {

    namespace {

        // A pointer to a protected member, formed in a derived class, reads
        // it on any FixedLocalVolSurface.
        struct ProtectedGrid : QuantLib::FixedLocalVolSurface {
            // The times, spots and values returned are references into the surface, so the result
            // must not outlive it; the two extrapolations are copies.
            static FixedLocalVolGrid of(const QuantLib::FixedLocalVolSurface& surface) {
                return {surface.*(&ProtectedGrid::times_),
                        surface.*(&ProtectedGrid::strikes_),
                        *(surface.*(&ProtectedGrid::localVolMatrix_)),
                        surface.*(&ProtectedGrid::lowerExtrapolation_),
                        surface.*(&ProtectedGrid::upperExtrapolation_)};
            }
        };
    }

    FixedLocalVolGrid fixedLocalVolGrid(const QuantLib::FixedLocalVolSurface& surface) {
        return ProtectedGrid::of(surface);
    }

    EdgeValueLocalVolSurface::EdgeValueLocalVolSurface(
        ext::shared_ptr<QuantLib::FixedLocalVolSurface> surface)
    : FullRangeLocalVolTermStructure(surface->referenceDate()),
      surface_(std::move(surface)), times_(fixedLocalVolGrid(*surface_).times) {
        // The temporary grid is gone before the first pass, but its spots member refers to the
        // surface's own vector, which surface_ keeps alive. Each node needs at least one spot, in
        // increasing order, for front() and back() to be its range.
        for (const auto& spots : fixedLocalVolGrid(*surface_).spots)
            spotRanges_.emplace_back(spots->front(), spots->back());
    }

    QuantLib::Volatility
    EdgeValueLocalVolSurface::localVolImpl(QuantLib::Time t, QuantLib::Real s) const {
        interruptionPoint();
        // With nodes 0.5 and 1, a time of 0.2 becomes 0.5 and a time of 3 becomes 1. The upper
        // clamp also keeps the lower_bound below from returning the end, so node is a valid index.
        t = std::min(std::max(t, times_.front()), times_.back());
        // At a time node QuantLib reads that node's interpolation, the node
        // it finds as here; between nodes it clamps the spot itself.
        const auto node = std::lower_bound(times_.begin(), times_.end(), t) - times_.begin();
        if (QuantLib::close_enough(t, times_[node])) {
            const auto& range = spotRanges_[node];
            s = std::min(std::max(s, range.first), range.second);
        }
        // The flag permits extrapolation: between nodes the spot goes through unclamped and may
        // lie outside the table's strike range.
        return surface_->localVol(t, s, true);
    }

    ext::shared_ptr<EdgeValueLocalVolSurface>
    edgeValueSurfaceFromGrid(const QuantLib::Date& referenceDate,
                             const std::vector<QuantLib::Time>& times,
                             const std::vector<std::vector<QuantLib::Real>>& spots,
                             const QuantLib::Matrix& values,
                             QuantLib::FixedLocalVolSurface::Extrapolation lowerExtrapolation,
                             QuantLib::FixedLocalVolSurface::Extrapolation upperExtrapolation) {
        std::vector<ext::shared_ptr<std::vector<QuantLib::Real>>> nodeSpots;
        for (const auto& node : spots)
            nodeSpots.push_back(ext::make_shared<std::vector<QuantLib::Real>>(node));
        // The table gets its own copies of the spots and values, so the caller's containers may be
        // destroyed afterwards.
        return ext::make_shared<EdgeValueLocalVolSurface>(
            ext::make_shared<QuantLib::FixedLocalVolSurface>(
                referenceDate, times, nodeSpots, ext::make_shared<QuantLib::Matrix>(values),
                QuantLib::Actual365Fixed(), lowerExtrapolation, upperExtrapolation));
    }
}
