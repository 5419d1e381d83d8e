/*
 * Adapts R functions to QuantLib's curve and surface interfaces: each value QuantLib requests
 * reaches an Impl method, which calls R on the thread that asked and keeps no result.
 */
#include "market/rfunction_term_structures.hpp"
#include "module/callback.hpp"
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <cmath>

namespace skarvel {

    ZeroYieldTermStructure::ZeroYieldTermStructure(
        const QuantLib::Date& referenceDate, Rcpp::Function zeroRate)
    : QuantLib::YieldTermStructure(referenceDate, QuantLib::NullCalendar(),
                                   QuantLib::Actual365Fixed()),
      zeroRate_(std::move(zeroRate)) {}

    QuantLib::Date ZeroYieldTermStructure::maxDate() const {
        // The latest date QuantLib can represent, so the curve sets no shorter horizon of its own.
        return QuantLib::Date::maxDate();
    }

    QuantLib::DiscountFactor
    ZeroYieldTermStructure::discountImpl(QuantLib::Time t) const {
        // A rate of 0.05 at t = 2 gives exp(-0.1), about 0.9048.
        return std::exp(-callR(zeroRate_, t) * t);
    }

    LocalVolSurface::LocalVolSurface(const QuantLib::Date& referenceDate,
                                     Rcpp::Function surface)
    : FullRangeLocalVolTermStructure(referenceDate), surface_(std::move(surface)) {}

    QuantLib::Volatility LocalVolSurface::localVolImpl(QuantLib::Time t,
                                                       QuantLib::Real s) const {
        return callR(surface_, t, s);
    }
}
