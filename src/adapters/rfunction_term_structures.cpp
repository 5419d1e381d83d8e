/*
 * Answers QuantLib's curve and surface queries by calling R functions through callR, and passes
 * each result through requireFinite before it is used.
 */
#include "adapters/rfunction_term_structures.hpp"
#include "market/finite_value.hpp"
#include "interop/callback.hpp"
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <cmath>

namespace skarvel {

    ZeroYieldTermStructure::ZeroYieldTermStructure(
        const QuantLib::Date& referenceDate, Rcpp::Function zeroRate, std::string role)
    : QuantLib::YieldTermStructure(referenceDate, QuantLib::NullCalendar(),
                                   QuantLib::Actual365Fixed()),
      zeroRate_(std::move(zeroRate)), role_(std::move(role)) {}

    // The last date QuantLib can represent, so the curve itself sets no earlier end.
    QuantLib::Date ZeroYieldTermStructure::maxDate() const {
        return QuantLib::Date::maxDate();
    }

    QuantLib::DiscountFactor
    ZeroYieldTermStructure::discountImpl(QuantLib::Time t) const {
        // The rate is continuously compounded: r(2) = 0.03 gives exp(-0.06), about 0.942. The
        // function is called even at t = 0, where an infinite rate would make the product NaN.
        return std::exp(-requireFinite(callR(zeroRate_, t), role_, t) * t);
    }

    LocalVolSurface::LocalVolSurface(const QuantLib::Date& referenceDate,
                                     Rcpp::Function surface, std::string role)
    : FullRangeLocalVolTermStructure(referenceDate), surface_(std::move(surface)),
      role_(std::move(role)) {}

    QuantLib::Volatility LocalVolSurface::localVolImpl(QuantLib::Time t,
                                                       QuantLib::Real s) const {
        return requireFinite(callR(surface_, t, s), role_, t, s);
    }
}
