/*
 * Term structures that answer from plain data: a zero-rate curve, and local volatility surfaces
 * given by a constant, a table or a function. The curve and the table share TableAxis, which turns
 * a coordinate into a cell index and a weight for linear interpolation and holds coordinates
 * outside the nodes at the nearest end. The discount and local volatility methods that QuantLib
 * calls pass an interruption point before they compute, so a long calculation that keeps reading
 * them can be stopped from within.
 */
#include "market/data_term_structures.hpp"
#include "market/finite_value.hpp"
#include "market/interruption.hpp"
#include <ql/errors.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <algorithm>
#include <cmath>
#include <limits>

namespace skarvel {

    // The nodes must be strictly increasing: cell() finds its place by bisection and divides by
    // the gap between neighbours.
    TableAxis::TableAxis(std::vector<QuantLib::Real> nodes) : nodes_(std::move(nodes)) {
        QL_REQUIRE(nodes_.size() >= 2, "a table axis needs two nodes or more");
    }

    // Returns the index i of the left node and the weight of node i + 1. A NaN coordinate gives
    // cell 0 with a NaN weight, so the indices stay valid and the interpolated value becomes NaN.
    std::pair<QuantLib::Size, QuantLib::Real> TableAxis::cell(QuantLib::Real x) const {
        const QuantLib::Real first = nodes_.front(), last = nodes_.back();
        if (std::isnan(x))
            return {0, std::numeric_limits<QuantLib::Real>::quiet_NaN()};
        x = std::min(std::max(x, first), last);
        // After the clamp x is at least the first node, so the subtraction cannot go below zero.
        // With nodes 0, 1, 3, x = 2 gives cell 1 and weight 0.5; x = 5 is held at 3 and gives cell
        // 1 again, now with weight 1.
        const QuantLib::Size i = std::min<QuantLib::Size>(
            std::upper_bound(nodes_.begin(), nodes_.end(), x) - nodes_.begin() - 1,
            nodes_.size() - 2);
        return {i, (x - nodes_[i]) / (nodes_[i + 1] - nodes_[i])};
    }

    ZeroRateCurve::ZeroRateCurve(const QuantLib::Date& referenceDate,
                                 std::vector<QuantLib::Time> times,
                                 std::vector<QuantLib::Rate> rates)
    : QuantLib::YieldTermStructure(referenceDate, QuantLib::NullCalendar(),
                                   QuantLib::Actual365Fixed()),
      rates_(std::move(rates)), maxTime_(timeFromReference(QuantLib::Date::maxDate())) {
        QL_REQUIRE(times.size() == rates_.size() && !rates_.empty(),
                   "a zero-rate curve needs as many rates as times");
        // A single time cannot form an axis, so times_ stays null, which zeroRateAt reads as a
        // flat curve; the time itself is then not used.
        if (times.size() > 1)
            times_ = std::make_unique<TableAxis>(std::move(times));
    }

    QuantLib::Date ZeroRateCurve::maxDate() const {
        return QuantLib::Date::maxDate();
    }

    QuantLib::DayCounter ZeroRateCurve::dayCounter() const {
        // A DayCounter is a handle to a reference-counted implementation, and each return by value
        // touches that count. With one object per thread, parallel loops do not contend for the
        // same counter.
        static thread_local const QuantLib::DayCounter actual365 = QuantLib::Actual365Fixed();
        return actual365;
    }

    QuantLib::Rate ZeroRateCurve::zeroRateAt(QuantLib::Time t) const {
        if (!times_)
            return rates_.front();
        const auto cell = times_->cell(t);
        const QuantLib::Real u = cell.second;
        return (1 - u) * rates_[cell.first] + u * rates_[cell.first + 1];
    }

    QuantLib::DiscountFactor ZeroRateCurve::discountImpl(QuantLib::Time t) const {
        interruptionPoint();
        // The rate is continuously compounded: 5% at t = 2 gives exp(-0.1), about 0.905. Beyond
        // the last time the rate is held, not the discount factor.
        return std::exp(-zeroRateAt(t) * t);
    }

    ConstantLocalVolSurface::ConstantLocalVolSurface(const QuantLib::Date& referenceDate,
                                                     QuantLib::Volatility value)
    : FullRangeLocalVolTermStructure(referenceDate), value_(value) {}

    QuantLib::Volatility ConstantLocalVolSurface::localVolImpl(QuantLib::Time,
                                                               QuantLib::Real) const {
        interruptionPoint();
        return value_;
    }

    GridLocalVolSurface::GridLocalVolSurface(const QuantLib::Date& referenceDate,
                                             std::vector<QuantLib::Time> times,
                                             std::vector<QuantLib::Real> spots,
                                             std::vector<QuantLib::Real> values)
    : FullRangeLocalVolTermStructure(referenceDate), times_(std::move(times)),
      spots_(std::move(spots)), values_(std::move(values)) {
        // The sizes come from the members because the parameters have been moved from by now.
        QL_REQUIRE(values_.size() == times_.size() * spots_.size(),
                   "a grid surface needs a value at every node");
    }

    QuantLib::Volatility GridLocalVolSurface::localVolImpl(QuantLib::Time t,
                                                           QuantLib::Real s) const {
        interruptionPoint();
        return value(t, s);
    }

    QuantLib::Real GridLocalVolSurface::value(QuantLib::Time t, QuantLib::Real s) const {
        const auto row = times_.cell(t), column = spots_.cell(s);
        const QuantLib::Real u = row.second, w = column.second;
        const QuantLib::Size rows = times_.size();
        // Time runs fastest in the table: with 3 times and 4 spots, time node 1 and spot node 2
        // meet at element 1 + 2 * 3 = 7. The next time is one element on, the next spot `rows`
        // elements on. Since cell() stops at the last node but one, all four corners lie inside
        // the table.
        const QuantLib::Size corner = row.first + column.first * rows;
        const std::vector<QuantLib::Real>& v = values_;
        return (1 - u) * ((1 - w) * v[corner] + w * v[corner + rows]) +
               u * ((1 - w) * v[corner + 1] + w * v[corner + rows + 1]);
    }

    FunctionLocalVolSurface::FunctionLocalVolSurface(
        const QuantLib::Date& referenceDate,
        std::function<QuantLib::Real(QuantLib::Time, QuantLib::Real)> f, std::string role)
    : FullRangeLocalVolTermStructure(referenceDate), f_(std::move(f)), role_(std::move(role)) {}

    QuantLib::Volatility FunctionLocalVolSurface::localVolImpl(QuantLib::Time t,
                                                               QuantLib::Real s) const {
        interruptionPoint();
        // The function is called anew for each query, time first and spot second, and no result is
        // kept, so its cost falls on every point read.
        return requireFinite(f_(t, s), role_, t, s);
    }
}
