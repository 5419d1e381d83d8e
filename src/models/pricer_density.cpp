#include "models/pricer_density.hpp"
#include "market/interruption.hpp"
#include "market/parallel_blocks.hpp"
#include <ql/math/matrixutilities/sparsematrix.hpp>
#include <ql/methods/finitedifferences/meshers/concentrating1dmesher.hpp>
#include <ql/methods/finitedifferences/meshers/fdmhestonvariancemesher.hpp>
#include <ql/methods/finitedifferences/meshers/fdmmeshercomposite.hpp>
#include <ql/methods/finitedifferences/operators/fdmhestonop.hpp>
#include <algorithm>
#include <cmath>

namespace skarvel {

    using QuantLib::Array;
    using QuantLib::Real;
    using QuantLib::Size;
    using QuantLib::Time;

    namespace {

        // The pricer's scheme, QuantLib's Hundsdorfer (FdmSchemeDesc::Hundsdorfer()).
        const Real hundsdorferTheta = 0.5 + std::sqrt(3.0) / 6.0, hundsdorferMu = 0.5;
        // The first steps from the point mass are fully implicit (Douglas at
        // theta 1), as the pricer damps its payoff's kink.
        constexpr Size dampingSteps = 2;
        // The steps up to a date are at least as dense as this many steps
        // over the whole time to it, as the pricer gives a short maturity a
        // minimum of steps: measured on the index-like benchmark (from one
        // month on, max and mean gap between the density and the pricer), 50
        // left 0.37 (at 91 days), 100 left 0.14 and 0.0124, 200 leave 0.088
        // and 0.0101 for a fifth more time on one thread, 300 0.092 and 0.0099.
        constexpr Real minimumSteps = 200;
        // A solve covers the dates up to this multiple of its first, on a
        // spot grid and a variance grid sized for its last: the pricer sizes
        // its grids by each option's maturity.
        constexpr Real datesPerSolveRatio = 3.0;
        // Half-width of the log-spot grid in standard deviations, at the
        // largest of sqrt(v0), sqrt(theta) and the local volatility at the
        // spot at the last date: on the index-like benchmark 7 left 0.066
        // vol points at 9 months, 8 leaves 0.023 (10: 0.087 at 3 months, the
        // grid coarser there).
        constexpr Real spotGridStdDevs = 8.0;

        // The operator at one time: each direction as the tridiagonal bands
        // of its lines (stride 1 along the spot, xGrid along the variance),
        // the mixed part transposed, as the weights of the nine neighbours
        // of each point, to be scaled by row.
        struct Bands {
            std::vector<Real> lower, diag, upper;
        };
        struct MixedPart {
            std::vector<long> offsets;
            std::vector<std::vector<Real>> weights;
        };
        struct SplitOperator {
            Size nx, ny;
            Bands direction[2];
            const MixedPart* mixed;
            std::vector<Real> mixedRowScale;
        };

        // Reads the operator through its public applications: a direction's
        // bands from three probes that each take every third point of the
        // lines; the mixed part from QuantLib's matrix, whose rows lack the
        // leverage that apply_mixed() multiplies them by, scaled by the ratio
        // of the two on x * v (whose mixed difference is exact).
        class OperatorReader {
          public:
            OperatorReader(const QuantLib::FdmLinearOpComposite& map, const std::vector<Real>& x,
                           const std::vector<Real>& v)
            : nx_(x.size()), ny_(v.size()), probe_(nx_ * ny_), plainMixed_(nx_ * ny_, 0.0) {
                const long nx = static_cast<long>(nx_);
                mixed_.offsets = {-nx - 1, -nx, -nx + 1, -1, 0, 1, nx - 1, nx, nx + 1};
                mixed_.weights.assign(mixed_.offsets.size(), std::vector<Real>(nx_ * ny_, 0.0));
                for (Size j = 0; j < ny_; ++j)
                    for (Size i = 0; i < nx_; ++i)
                        probe_[i + nx_ * j] = x[i] * v[j];
                const QuantLib::SparseMatrix mixed = map.toMatrixDecomp()[2];
                for (auto i1 = mixed.begin1(); i1 != mixed.end1(); ++i1)
                    for (auto i2 = i1.begin(); i2 != i1.end(); ++i2) {
                        const Size row = i2.index1(), col = i2.index2();
                        const long offset = static_cast<long>(row) - static_cast<long>(col);
                        const auto o = std::find(mixed_.offsets.begin(), mixed_.offsets.end(), offset);
                        QL_REQUIRE(o != mixed_.offsets.end(),
                                   "the mixed derivative reaches beyond a point's neighbours");
                        mixed_.weights[o - mixed_.offsets.begin()][col] += *i2;
                        plainMixed_[row] += *i2 * probe_[col];
                    }
                makeColours();
            }

            SplitOperator read(const QuantLib::FdmLinearOpComposite& map) const {
                const Size n = nx_ * ny_;
                SplitOperator op{nx_, ny_, {}, &mixed_, std::vector<Real>(n, 0.0)};
                for (Size d = 0; d < 2; ++d)
                    readDirection(map, d, op.direction[d]);
                const Array leveraged = map.apply_mixed(probe_);
                for (Size k = 0; k < n; ++k)
                    if (plainMixed_[k] != 0.0)
                        op.mixedRowScale[k] = leveraged[k] / plainMixed_[k];
                return op;
            }

            std::size_t bytes() const {
                return (mixed_.weights.size() + 8) * probe_.size() * sizeof(Real);
            }

          private:
            void readDirection(const QuantLib::FdmLinearOpComposite& map, Size d, Bands& b) const {
                const Size n = nx_ * ny_, length = d == 0 ? nx_ : ny_;
                Array response[3];
                for (Size c = 0; c < 3; ++c)
                    response[c] = map.apply_direction(d, colours_[d][c]);
                b.lower.assign(n, 0.0);
                b.diag.assign(n, 0.0);
                b.upper.assign(n, 0.0);
                for (Size j = 0; j < ny_; ++j)
                    for (Size i = 0; i < nx_; ++i) {
                        const Size k = i + nx_ * j, q = d == 0 ? i : j;
                        const Size c = q % 3;
                        b.diag[k] = response[c][k];
                        if (q > 0)
                            b.lower[k] = response[c == 0 ? 2 : c - 1][k];
                        if (q + 1 < length)
                            b.upper[k] = response[c == 2 ? 0 : c + 1][k];
                    }
            }

            // Probe c of direction d: 1 at the points whose coordinate along
            // d is c modulo 3.
            void makeColours() {
                for (Size d = 0; d < 2; ++d)
                    for (Size c = 0; c < 3; ++c) {
                        Array e(nx_ * ny_, 0.0);
                        for (Size j = 0; j < ny_; ++j)
                            for (Size i = 0; i < nx_; ++i)
                                if ((d == 0 ? i : j) % 3 == c)
                                    e[i + nx_ * j] = 1.0;
                        colours_[d][c] = e;
                    }
            }

            Size nx_, ny_;
            Array probe_;
            MixedPart mixed_;
            std::vector<Real> plainMixed_;
            Array colours_[2][3];
        };

        Size strideOf(const SplitOperator& op, Size d) { return d == 0 ? 1 : op.nx; }

        // out += s * A_d' y: (A_d' y)[k] = diag[k] y[k] + lower[k + stride] y[k + stride]
        // + upper[k - stride] y[k - stride]; the bands are zero across the
        // ends of lines.
        void addTransposedDirection(const SplitOperator& op, Size d, const Array& y, Real s,
                                    Array& out) {
            const Bands& b = op.direction[d];
            const Size n = y.size(), stride = strideOf(op, d);
            const Real* diag = b.diag.data();
            const Real* lower = b.lower.data();
            const Real* upper = b.upper.data();
            for (Size k = 0; k < n; ++k) {
                Real sum = diag[k] * y[k];
                if (k + stride < n)
                    sum += lower[k + stride] * y[k + stride];
                if (k >= stride)
                    sum += upper[k - stride] * y[k - stride];
                out[k] += s * sum;
            }
        }

        // out += s * A' y, A the whole operator
        void addTransposed(const SplitOperator& op, const Array& y, Real s, Array& out) {
            addTransposedDirection(op, 0, y, s, out);
            addTransposedDirection(op, 1, y, s, out);
            const Size n = y.size();
            Array scaled(n);
            for (Size k = 0; k < n; ++k)
                scaled[k] = s * op.mixedRowScale[k] * y[k];
            const MixedPart& mixed = *op.mixed;
            for (Size o = 0; o < mixed.offsets.size(); ++o) {
                const long offset = mixed.offsets[o];
                const Real* w = mixed.weights[o].data();
                const Size begin = offset < 0 ? Size(-offset) : 0;
                const Size end = offset > 0 ? n - Size(offset) : n;
                for (Size k = begin; k < end; ++k)
                    out[k] += w[k] * scaled[k + offset];
            }
        }

        // Solves (I - s A_d)' z = r: the Thomas algorithm on the transposed
        // bands of every line at once, point by point along the direction, so
        // that memory is read in order for either direction.
        Array solveTransposed(const SplitOperator& op, Size d, const Array& r, Real s) {
            const Bands& b = op.direction[d];
            const Size n = r.size(), stride = strideOf(op, d);
            // Row q of (I - s A)': sub (I - s A)(q-1, q), super (I - s A)(q+1, q).
            std::vector<Real> c(n);
            Array z(n);
            if (d == 1) {
                for (Size k = 0; k < n; ++k) {
                    const bool first = k < stride, last = k + stride >= n;
                    const Real sub = first ? 0.0 : -s * b.upper[k - stride];
                    const Real super = last ? 0.0 : -s * b.lower[k + stride];
                    const Real pivot =
                        1.0 - s * b.diag[k] - (first ? 0.0 : sub * c[k - stride]);
                    c[k] = super / pivot;
                    z[k] = (r[k] - (first ? 0.0 : sub * z[k - stride])) / pivot;
                }
                for (Size k = n - stride; k-- > 0;)
                    z[k] -= c[k] * z[k + stride];
            } else {
                const Size nx = op.nx;
                for (Size start = 0; start < n; start += nx) {
                    for (Size i = 0; i < nx; ++i) {
                        const Size k = start + i;
                        const Real sub = i == 0 ? 0.0 : -s * b.upper[k - 1];
                        const Real super = i + 1 == nx ? 0.0 : -s * b.lower[k + 1];
                        const Real pivot = 1.0 - s * b.diag[k] - (i == 0 ? 0.0 : sub * c[k - 1]);
                        c[k] = super / pivot;
                        z[k] = (r[k] - (i == 0 ? 0.0 : sub * z[k - 1])) / pivot;
                    }
                    for (Size i = nx - 1; i-- > 0;)
                        z[start + i] -= c[start + i] * z[start + i + 1];
                }
            }
            return z;
        }

        // The transpose of the splitting's solves z = P0' P1' w, Pd = (I - th Ad)^-1,
        // returned, with the transposes of their explicit parts,
        // -th A1' P1' w - th A0' z, added to `out`.
        Array transposedSolves(const SplitOperator& op, const Array& w, Real th, Array& out) {
            Array z = solveTransposed(op, 1, w, th);
            addTransposedDirection(op, 1, z, -th, out);
            z = solveTransposed(op, 0, z, th);
            addTransposedDirection(op, 0, z, -th, out);
            return z;
        }

        // The transpose of QuantLib's Hundsdorfer step, applied to w. The
        // step maps a to yt2 through
        //   y0 = a + dt A a,  y1 = P0 (y0 - th dt A0 a),  y2 = P1 (y1 - th dt A1 a),
        //   yt0 = y0 + mu dt A (y2 - a),  yt1 = P0 (yt0 - th dt A0 y2),
        //   yt2 = P1 (yt1 - th dt A1 y2),  Pd = (I - th dt Ad)^-1;
        // its transpose runs the same chain backwards.
        Array transposedHundsdorferStep(const SplitOperator& op, const Array& w, Time dt) {
            const Real th = hundsdorferTheta * dt;
            const Size n = w.size();
            Array a(n, 0.0), y2(n, 0.0);
            Array y0 = transposedSolves(op, w, th, y2);
            Array mixedBack(n, 0.0);
            addTransposed(op, y0, hundsdorferMu * dt, mixedBack);
            y2 += mixedBack;
            a -= mixedBack;
            y0 += transposedSolves(op, y2, th, a);
            a += y0;
            addTransposed(op, y0, dt, a);
            return a;
        }

        // The transpose of the Douglas step at theta 1, applied to w.
        Array transposedImplicitStep(const SplitOperator& op, const Array& w, Time dt) {
            Array a(w.size(), 0.0);
            const Array z = transposedSolves(op, w, dt, a);
            a += z;
            addTransposed(op, z, dt, a);
            return a;
        }

        // One solve from the spot to the dates `times`, on grids sized for the last.
        PricerDensities solveTo(const QuantLib::ext::shared_ptr<QuantLib::HestonProcess>& process,
                                Real mixingFactor,
                                const QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
                                Real spotVol, const std::vector<Time>& times,
                                const PricerDensityGrid& grid) {
            const Real x0 = std::log(process->s0()->value());
            const Time horizon = times.back();
            const Real halfWidth = spotGridStdDevs * spotVol * std::sqrt(horizon);
            auto xMesher = QuantLib::ext::make_shared<QuantLib::Concentrating1dMesher>(
                x0 - halfWidth, x0 + halfWidth, grid.xGrid, std::pair<Real, Real>(x0, 0.1), true);
            auto vMesher = QuantLib::ext::make_shared<QuantLib::FdmHestonVarianceMesher>(
                grid.vGrid, process, horizon, 10, 0.0001, mixingFactor);
            auto mesher = QuantLib::ext::make_shared<QuantLib::FdmMesherComposite>(xMesher, vMesher);
            QuantLib::FdmHestonOp op(mesher, process,
                                     QuantLib::ext::shared_ptr<QuantLib::FdmQuantoHelper>(),
                                     leverage, mixingFactor);
            const std::vector<Real>& x = xMesher->locations();
            const std::vector<Real>& v = vMesher->locations();
            const Size nx = x.size(), ny = v.size();
            const OperatorReader reader(op, x, v);

            // The functional that reads a solution at (x0, v0): x0 is a node,
            // v0 linear between the two nodes around it.
            Array p(nx * ny, 0.0);
            const Size i0 = std::min_element(x.begin(), x.end(), [x0](Real a, Real b) {
                                return std::fabs(a - x0) < std::fabs(b - x0);
                            }) - x.begin();
            const Real v0 = process->v0();
            const Size j1 = std::min<Size>(
                std::max<Size>(std::upper_bound(v.begin(), v.end(), v0) - v.begin(), 1), ny - 1);
            const Real weight = std::min(1.0, std::max(0.0, (v0 - v[j1 - 1]) / (v[j1] - v[j1 - 1])));
            p[i0 + nx * (j1 - 1)] = 1.0 - weight;
            p[i0 + nx * j1] = weight;

            PricerDensities out{{}, 0};
            Time t = 0.0;
            Size step = 0;
            for (Time date : times) {
                const Real stepsPerYear = std::max(grid.tGridPerYear, minimumSteps / date);
                const Size steps = std::max<Size>(1, Size(std::ceil((date - t) * stepsPerYear)));
                const Time dt = (date - t) / steps;
                for (Size k = 1; k <= steps; ++k, ++step) {
                    checkInterruption();
                    const Time t2 = k == steps ? date : t + k * dt;
                    op.setTime(std::max(0.0, t2 - dt), t2);
                    const SplitOperator split = reader.read(op);
                    p = step < dampingSteps ? transposedImplicitStep(split, p, dt) :
                                              transposedHundsdorferStep(split, p, dt);
                }
                t = date;
                // Each node's mass over its cell: the density in log-spot.
                std::vector<Real> density(nx);
                for (Size i = 0; i < nx; ++i) {
                    Real mass = 0.0;
                    for (Size j = 0; j < ny; ++j)
                        mass += p[i + nx * j];
                    const Real cell = 0.5 * (x[std::min(i + 1, nx - 1)] - x[i > 0 ? i - 1 : 0]);
                    density[i] = mass / cell;
                }
                const CurvesAt curves = curvesAt(*process, t);
                out.slices.push_back(
                    SpotDensitySlice{t, x, std::move(density), curves.discount, curves.forward});
            }
            // The solution, the bands and the scheme's work arrays (about
            // sixteen arrays of the grid's size at once) and the mixed part.
            out.peakBytes = 16 * nx * ny * sizeof(Real) + reader.bytes();
            return out;
        }
    }

    PricerDensities pricerSpotDensities(
        const QuantLib::ext::shared_ptr<QuantLib::HestonProcess>& process, Real mixingFactor,
        const QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>& localVol,
        const std::vector<Time>& times, const PricerDensityGrid& grid) {
        // The solves and their grids' widths, read here on the calling
        // thread (the local volatility may be an R function).
        std::vector<std::vector<Time>> solves;
        std::vector<Real> spotVols;
        const Real s0 = process->s0()->value();
        for (Size first = 0; first < times.size();) {
            Size last = first + 1;
            while (last < times.size() && times[last] <= datesPerSolveRatio * times[first])
                ++last;
            solves.emplace_back(times.begin() + first, times.begin() + last);
            spotVols.push_back(std::max({std::sqrt(process->v0()), std::sqrt(process->theta()),
                                         localVol->localVol(solves.back().back(), s0, true)}));
            first = last;
        }
        // The solves are independent: on several threads when the curves
        // never call R (the leverage is the calibration's own grid, read
        // only). The longest, the last, starts first.
        const Size threads = grid.threads > 1 && curvesReadableFromAnyThread(*process) ?
                                 std::min(grid.threads, solves.size()) : 1;
        std::vector<PricerDensities> solved(solves.size());
        runBlocks(
            solves.size(), threads,
            [&](Size block) {
                const Size i = solves.size() - 1 - block;
                solved[i] = solveTo(process, mixingFactor, leverage, spotVols[i], solves[i], grid);
            },
            checkInterruption);
        PricerDensities all{{}, 0};
        for (auto& solve : solved) {
            for (auto& slice : solve.slices)
                all.slices.push_back(std::move(slice));
            // Solves on several threads may all hold their arrays at once.
            all.peakBytes = threads > 1 ? all.peakBytes + solve.peakBytes :
                                          std::max(all.peakBytes, solve.peakBytes);
        }
        return all;
    }
}
