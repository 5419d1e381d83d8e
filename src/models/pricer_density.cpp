#include "models/pricer_density.hpp"
#include "market/interruption.hpp"
#include "market/parallel_blocks.hpp"
#include <ql/math/matrixutilities/sparsematrix.hpp>
#include <ql/methods/finitedifferences/meshers/concentrating1dmesher.hpp>
#include <ql/methods/finitedifferences/meshers/fdmhestonvariancemesher.hpp>
#include <ql/methods/finitedifferences/meshers/fdmmeshercomposite.hpp>
#include <ql/methods/finitedifferences/operators/fdmlinearoplayout.hpp>
#include <ql/methods/finitedifferences/operators/fdmhestonop.hpp>
#include <algorithm>
#include <cmath>

namespace skarvel {

    using QuantLib::Array;
    using QuantLib::Real;
    using QuantLib::Size;
    using QuantLib::Time;

    namespace {

        // QuantLib's Hundsdorfer scheme (FdmSchemeDesc::Hundsdorfer()). The
        // report's pricer defaults to ModifiedCraigSneyd; transposed,
        // Hundsdorfer's steps price the nearer to it (on the index-like
        // benchmark mean 0.0101 and max 0.088 vol points from one month on,
        // against 0.0118 and 0.111 for transposed ModifiedCraigSneyd steps).
        const Real hundsdorferTheta = 0.5 + std::sqrt(3.0) / 6.0, hundsdorferMu = 0.5;
        // The first steps from the point mass are fully implicit (Douglas at
        // theta 1), damping it as the pricer damps its payoff's kink (QuantLib
        // by implicit Euler steps on the whole operator).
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

        // Calls f(row, column, value) for each stored entry of m.
        template <class F>
        void forEachEntry(const QuantLib::SparseMatrix& m, F f) {
            for (auto i1 = m.begin1(); i1 != m.end1(); ++i1)
                for (auto i2 = i1.begin(); i2 != i1.end(); ++i2)
                    f(i2.index1(), i2.index2(), *i2);
        }

        // The bands of a tridiagonal operator along direction d, its
        // boundary rows folded as QuantLib's apply() folds them.
        Bands bandsOf(const QuantLib::TripleBandLinearOp& op, Size stride, Size n) {
            Bands b{std::vector<Real>(n, 0.0), std::vector<Real>(n, 0.0),
                    std::vector<Real>(n, 0.0)};
            forEachEntry(op.toMatrix(), [&](Size row, Size col, Real value) {
                if (col + stride == row)
                    b.lower[row] += value;
                else if (col == row)
                    b.diag[row] += value;
                else if (col == row + stride)
                    b.upper[row] += value;
                else
                    QL_FAIL("a derivative reaches beyond a point's neighbours");
            });
            return b;
        }

        // QuantLib's parts of FdmHestonOp, opened to read what does not
        // change in time: the spot's first and second differences with the
        // variance, and the whole variance direction.
        class EquityPart : public QuantLib::FdmHestonEquityPart {
          public:
            using QuantLib::FdmHestonEquityPart::FdmHestonEquityPart;
            using QuantLib::FdmHestonEquityPart::getLeverageFctSlice;
            const QuantLib::TripleBandLinearOp& firstDifference() const { return dxMap_; }
            const QuantLib::TripleBandLinearOp& secondDifference() const { return dxxMap_; }
            const Array& varianceValues() const { return varianceValues_; }
        };
        class VariancePart : public QuantLib::FdmHestonVariancePart {
          public:
            using QuantLib::FdmHestonVariancePart::FdmHestonVariancePart;
            const QuantLib::TripleBandLinearOp& map() const { return dyMap_; }
        };

        // The pricer's operator (QuantLib's FdmHestonOp with the leverage)
        // at each step, its bands set as FdmHestonOp::setTime() sets them:
        //   spot:     (r - q - h L^2) d/dx + L^2 v/2 d2/dx2 - r/2,
        //             h = v/2 but 0 at the ends of the spot grid,
        //   variance: the variance part - r/2,
        //   mixed:    L times QuantLib's mixed differences,
        // with r and q the curves' forward rates over the step and L the
        // leverage at the step's middle as QuantLib reads it. Built once from
        // the parts that do not change in time (the same bands, to the last
        // bit, as setTime() followed by FdmHestonOp's applications), a step
        // costs the leverage at each spot and one pass over the bands, not
        // QuantLib's rebuilding of its operators.
        class PricerOperator {
          public:
            PricerOperator(const QuantLib::ext::shared_ptr<QuantLib::FdmMesher>& mesher,
                           const QuantLib::ext::shared_ptr<QuantLib::HestonProcess>& process,
                           const QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
                           Real mixingFactor)
            : nx_(mesher->layout()->dim()[0]), ny_(mesher->layout()->dim()[1]),
              rates_(process->riskFreeRate().currentLink()),
              dividends_(process->dividendYield().currentLink()),
              equity_(mesher, rates_, dividends_,
                      QuantLib::ext::shared_ptr<QuantLib::FdmQuantoHelper>(), leverage),
              firstDifference_(bandsOf(equity_.firstDifference(), 1, nx_ * ny_)),
              secondDifference_(bandsOf(equity_.secondDifference(), 1, nx_ * ny_)) {
                const Size n = nx_ * ny_;
                const VariancePart variance(mesher, rates_, process->sigma() * mixingFactor,
                                            process->kappa(), process->theta());
                variance_ = bandsOf(variance.map(), nx_, n);
                const QuantLib::FdmHestonOp heston(
                    mesher, process, QuantLib::ext::shared_ptr<QuantLib::FdmQuantoHelper>(),
                    leverage, mixingFactor);
                const long nx = static_cast<long>(nx_);
                mixed_.offsets = {-nx - 1, -nx, -nx + 1, -1, 0, 1, nx - 1, nx, nx + 1};
                mixed_.weights.assign(mixed_.offsets.size(), std::vector<Real>(n, 0.0));
                // QuantLib's mixed matrix is the part without the leverage.
                forEachEntry(heston.toMatrixDecomp()[2], [&](Size row, Size col, Real value) {
                    const long offset = static_cast<long>(row) - static_cast<long>(col);
                    const auto o = std::find(mixed_.offsets.begin(), mixed_.offsets.end(), offset);
                    QL_REQUIRE(o != mixed_.offsets.end(),
                               "the mixed derivative reaches beyond a point's neighbours");
                    mixed_.weights[o - mixed_.offsets.begin()][col] += value;
                });
                split_.nx = nx_;
                split_.ny = ny_;
                split_.mixed = &mixed_;
                // The spot's bands are sized here and set at each step; the
                // variance's change only on the diagonal.
                split_.direction[0] = firstDifference_;
                split_.direction[1] = variance_;
            }

            const SplitOperator& at(Time t1, Time t2) {
                const Real r = rates_->forwardRate(t1, t2, QuantLib::Continuous).rate();
                const Real q = dividends_->forwardRate(t1, t2, QuantLib::Continuous).rate();
                const Array leverage = equity_.getLeverageFctSlice(t1, t2);
                const Array& halfVariance = equity_.varianceValues();
                const Size n = nx_ * ny_;
                Bands& spot = split_.direction[0];
                const Bands &d1 = firstDifference_, &d2 = secondDifference_;
                split_.mixedRowScale.assign(leverage.begin(), leverage.end());
                for (Size k = 0; k < n; ++k) {
                    const Real square = leverage[k] * leverage[k];
                    const Real drift = r - q - halfVariance[k] * square;
                    spot.lower[k] = drift * d1.lower[k] + d2.lower[k] * square;
                    spot.diag[k] = drift * d1.diag[k] + d2.diag[k] * square - 0.5 * r;
                    spot.upper[k] = drift * d1.upper[k] + d2.upper[k] * square;
                }
                Bands& variance = split_.direction[1];
                for (Size k = 0; k < n; ++k)
                    variance.diag[k] = variance_.diag[k] - 0.5 * r;
                return split_;
            }

            // The bands held (three constant, two set at each step, the
            // mixed weights and the leverage) and QuantLib's equity part
            // (about twenty arrays).
            std::size_t bytes() const {
                return (3 * 3 + 2 * 3 + mixed_.weights.size() + 1 + 20) * nx_ * ny_ * sizeof(Real);
            }

          private:
            Size nx_, ny_;
            QuantLib::ext::shared_ptr<QuantLib::YieldTermStructure> rates_, dividends_;
            EquityPart equity_;
            Bands firstDifference_, secondDifference_, variance_;
            MixedPart mixed_;
            SplitOperator split_;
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
            const auto addChecked = [&](Size k) {
                Real sum = diag[k] * y[k];
                if (k + stride < n)
                    sum += lower[k + stride] * y[k + stride];
                if (k >= stride)
                    sum += upper[k - stride] * y[k - stride];
                out[k] += s * sum;
            };
            const Size end = n > stride ? n - stride : 0;
            for (Size k = 0; k < std::min(stride, n); ++k)
                addChecked(k);
            for (Size k = stride; k < end; ++k) {
                Real sum = diag[k] * y[k];
                sum += lower[k + stride] * y[k + stride];
                sum += upper[k - stride] * y[k - stride];
                out[k] += s * sum;
            }
            for (Size k = std::max(stride, end); k < n; ++k)
                addChecked(k);
        }

        // out += s * A' y, A the whole operator
        void addTransposed(const SplitOperator& op, const Array& y, Real s, Array& out) {
            addTransposedDirection(op, 0, y, s, out);
            addTransposedDirection(op, 1, y, s, out);
            const Size n = y.size();
            Array scaled(n);
            for (Size k = 0; k < n; ++k)
                scaled[k] = s * op.mixedRowScale[k] * y[k];
            // The mixed weights a row of neighbours (three offsets) at a
            // time, each point's terms added in the offsets' order.
            const MixedPart& mixed = *op.mixed;
            for (Size row = 0; row < mixed.offsets.size(); row += 3) {
                const long* offsets = &mixed.offsets[row];
                const Real* w0 = mixed.weights[row].data();
                const Real* w1 = mixed.weights[row + 1].data();
                const Real* w2 = mixed.weights[row + 2].data();
                // [begin, end): the points whose three neighbours lie on the grid
                const Size begin = offsets[0] < 0 ? Size(-offsets[0]) : 0;
                const Size end = offsets[2] > 0 ? n - Size(offsets[2]) : n;
                const auto addChecked = [&](Size k) {
                    for (Size o = 0; o < 3; ++o) {
                        const long neighbour = static_cast<long>(k) + offsets[o];
                        if (neighbour >= 0 && neighbour < static_cast<long>(n))
                            out[k] += mixed.weights[row + o][k] * scaled[neighbour];
                    }
                };
                for (Size k = 0; k < std::min(begin, n); ++k)
                    addChecked(k);
                // The middle neighbour of point k is k + offsets[1] (wrapping
                // in unsigned arithmetic, inside the grid for k in range).
                const Size middle = static_cast<Size>(offsets[1]);
                const Real* sc = scaled.begin();
                for (Size k = begin; k < end; ++k) {
                    const Size m = k + middle;
                    Real sum = out[k];
                    sum += w0[k] * sc[m - 1];
                    sum += w1[k] * sc[m];
                    sum += w2[k] * sc[m + 1];
                    out[k] = sum;
                }
                for (Size k = std::max(begin, end); k < n; ++k)
                    addChecked(k);
            }
        }

        // Solves (I - s A_d)' z = r: the Thomas algorithm on the transposed
        // bands of every line at once, the lines side by side (point q of
        // every line, then point q + 1), so that their recursions overlap.
        Array solveTransposed(const SplitOperator& op, Size d, const Array& r, Real s) {
            const Bands& b = op.direction[d];
            const Size n = r.size(), stride = strideOf(op, d);
            // Along direction d the line through a point advances by
            // `stride`; the lines start at `across` apart (the other
            // direction's stride) and number `lines`.
            const Size length = d == 0 ? op.nx : op.ny, lines = n / length;
            const Size across = d == 0 ? op.nx : 1;
            // Row q of (I - s A)': sub (I - s A)(q-1, q), super (I - s A)(q+1, q).
            std::vector<Real> c(n);
            Array z(n);
            for (Size q = 0; q < length; ++q)
                for (Size line = 0; line < lines; ++line) {
                    const Size k = q * stride + line * across;
                    const bool first = q == 0, last = q + 1 == length;
                    const Real sub = first ? 0.0 : -s * b.upper[k - stride];
                    const Real super = last ? 0.0 : -s * b.lower[k + stride];
                    const Real inversePivot =
                        1.0 / (1.0 - s * b.diag[k] - (first ? 0.0 : sub * c[k - stride]));
                    c[k] = super * inversePivot;
                    z[k] = (r[k] - (first ? 0.0 : sub * z[k - stride])) * inversePivot;
                }
            for (Size q = length - 1; q-- > 0;)
                for (Size line = 0; line < lines; ++line) {
                    const Size k = q * stride + line * across;
                    z[k] -= c[k] * z[k + stride];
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
            PricerOperator op(mesher, process, leverage, mixingFactor);
            const std::vector<Real>& x = xMesher->locations();
            const std::vector<Real>& v = vMesher->locations();
            const Size nx = x.size(), ny = v.size();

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
                    const SplitOperator& split = op.at(std::max(0.0, t2 - dt), t2);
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
            // The solution and the scheme's work arrays (about ten of the
            // grid's size at once) and the operator.
            out.peakBytes = 10 * nx * ny * sizeof(Real) + op.bytes();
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
