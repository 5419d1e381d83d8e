#include "pricers/density_vanilla_pricer.hpp"
#include <ql/errors.hpp>
#include <ql/pricingengines/blackformula.hpp>
#include <algorithm>
#include <cmath>
#include <limits>

namespace skarvel {

    namespace {

        constexpr QuantLib::Real impliedVolAccuracy = 1e-12;
        constexpr QuantLib::Natural impliedVolMaxIterations = 200;

        // The integrals over [lo, hi] of m(x) and of e^x m(x), for m linear
        // from ma at a with slope beta.
        struct CellIntegrals {
            QuantLib::Real mass, spotMass;
        };

        CellIntegrals integrals(QuantLib::Real a, QuantLib::Real ma, QuantLib::Real beta,
                                QuantLib::Real lo, QuantLib::Real hi) {
            const QuantLib::Real u0 = lo - a, u1 = hi - a;
            const QuantLib::Real mass = ma * (u1 - u0) + 0.5 * beta * (u1 * u1 - u0 * u0);
            const QuantLib::Real spotMass =
                std::exp(a) * (std::exp(u1) * (ma + beta * (u1 - 1.0)) -
                               std::exp(u0) * (ma + beta * (u0 - 1.0)));
            return {mass, spotMass};
        }

        // The nodal values whose piecewise linear interpolant has the moments
        // of the density at the nodes up to O(h^4): interpolating linearly
        // spreads a density by h^2 / 12 times its curvature (a variance
        // h^2 / 6 more on cells of width h), which priced options 0.02 to
        // 0.05 vol points dear on the default grid.
        std::vector<QuantLib::Real> unspread(const std::vector<QuantLib::Real>& x,
                                             const std::vector<QuantLib::Real>& m) {
            std::vector<QuantLib::Real> corrected(m);
            for (QuantLib::Size i = 1; i + 1 < x.size(); ++i) {
                const QuantLib::Real left = x[i] - x[i - 1], right = x[i + 1] - x[i];
                const QuantLib::Real curvature =
                    2.0 * ((m[i + 1] - m[i]) / right - (m[i] - m[i - 1]) / left) / (left + right);
                corrected[i] = m[i] - left * right / 12.0 * curvature;
            }
            return corrected;
        }

        // The undiscounted value of the option on the slice, against the
        // density so corrected, normalised to its mass on the grid and moved
        // in log-spot so that its mean is the curves' forward: the finite-difference
        // density drifts from the forward a little, which would otherwise
        // show as puts too cheap and calls too dear (or the reverse). NaN
        // outside the grid.
        QuantLib::Real expectedPayoff(const SpotDensitySlice& slice, QuantLib::Option::Type type,
                                      QuantLib::Real strike) {
            const std::vector<QuantLib::Real>& x = slice.logSpots;
            const std::vector<QuantLib::Real> m = unspread(x, slice.density);
            QuantLib::Real total = 0.0, spotTotal = 0.0;
            for (QuantLib::Size i = 0; i + 1 < x.size(); ++i) {
                const QuantLib::Real beta = (m[i + 1] - m[i]) / (x[i + 1] - x[i]);
                const CellIntegrals cell = integrals(x[i], m[i], beta, x[i], x[i + 1]);
                total += cell.mass;
                spotTotal += cell.spotMass;
            }
            const QuantLib::Real scale = slice.forward * total / spotTotal;
            const QuantLib::Real shiftedStrike = strike / scale;
            if (!(shiftedStrike > std::exp(x.front()) && shiftedStrike < std::exp(x.back())))
                return std::numeric_limits<QuantLib::Real>::quiet_NaN();
            const QuantLib::Real k = std::log(shiftedStrike);
            const bool call = type == QuantLib::Option::Call;
            QuantLib::Real payoff = 0.0;
            for (QuantLib::Size i = 0; i + 1 < x.size(); ++i) {
                const QuantLib::Real a = x[i], b = x[i + 1];
                const QuantLib::Real lo = call ? std::max(a, k) : a;
                const QuantLib::Real hi = call ? b : std::min(b, k);
                if (lo < hi) {
                    const QuantLib::Real beta = (m[i + 1] - m[i]) / (b - a);
                    const CellIntegrals cell = integrals(a, m[i], beta, lo, hi);
                    payoff += call ? cell.spotMass - shiftedStrike * cell.mass :
                                     shiftedStrike * cell.mass - cell.spotMass;
                }
            }
            return scale * payoff / total;
        }

        QuantLib::Real blackStdDev(QuantLib::Option::Type type, QuantLib::Real strike,
                                   QuantLib::Real forward, QuantLib::Real value,
                                   QuantLib::DiscountFactor discount) {
            try {
                return QuantLib::blackFormulaImpliedStdDev(
                    type, strike, forward, value, discount, 0.0, QuantLib::Null<QuantLib::Real>(),
                    impliedVolAccuracy, impliedVolMaxIterations);
            } catch (const QuantLib::Error&) {
                return std::numeric_limits<QuantLib::Real>::quiet_NaN();
            }
        }
    }

    DensityPrice priceFromDensity(const CalibrationDensity& density, const DensityDate& date,
                                  QuantLib::Option::Type type, QuantLib::Real strike) {
        const SpotDensitySlice& before = density.slice(date.before);
        const QuantLib::Real valueBefore =
            before.discount * expectedPayoff(before, type, strike);
        if (date.before == date.after) {
            const QuantLib::Real stdDev =
                blackStdDev(type, strike, date.forward, valueBefore, date.discount);
            return {valueBefore, stdDev / std::sqrt(date.time)};
        }
        const SpotDensitySlice& after = density.slice(date.after);
        const QuantLib::Real valueAfter = after.discount * expectedPayoff(after, type, strike);
        const QuantLib::Real stdDevBefore =
            blackStdDev(type, strike, before.forward, valueBefore, before.discount);
        const QuantLib::Real stdDevAfter =
            blackStdDev(type, strike, after.forward, valueAfter, after.discount);
        const QuantLib::Real variance = (1.0 - date.weight) * stdDevBefore * stdDevBefore +
                                        date.weight * stdDevAfter * stdDevAfter;
        // Without a volatility on either side (outside the grid, or a value
        // no volatility gives) the value is interpolated itself.
        if (!std::isfinite(variance))
            return {(1.0 - date.weight) * valueBefore + date.weight * valueAfter,
                    std::numeric_limits<QuantLib::Real>::quiet_NaN()};
        const QuantLib::Real stdDev = std::sqrt(variance);
        return {QuantLib::blackFormula(type, strike, date.forward, stdDev, date.discount),
                stdDev / std::sqrt(date.time)};
    }
}
