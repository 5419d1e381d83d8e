#include "market/rfunction_term_structures.hpp"
#include "module/callback.hpp"
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <cmath>
#include <limits>
#include <sstream>

namespace skarvel {

    namespace {

        std::string nonFiniteText(double value) {
            if (R_IsNA(value))
                return "NA";
            if (std::isnan(value))
                return "NaN";
            return value > 0 ? "Inf" : "-Inf";
        }

        // An error such as "the leverage function returned NaN at t = 0.25, s = 80".
        [[noreturn]] void refuseNonFinite(double value, const std::string& role,
                                          const std::string& point) {
            Rcpp::stop("the " + role + " function returned " + nonFiniteText(value) +
                       " at " + point);
        }

        std::string pointText(QuantLib::Time t) {
            std::ostringstream text;
            text << "t = " << t;
            return text.str();
        }

        std::string pointText(QuantLib::Time t, QuantLib::Real s) {
            std::ostringstream text;
            text << "t = " << t << ", s = " << s;
            return text.str();
        }
    }

    ZeroYieldTermStructure::ZeroYieldTermStructure(
        const QuantLib::Date& referenceDate, Rcpp::Function zeroRate, std::string role)
    : QuantLib::YieldTermStructure(referenceDate, QuantLib::NullCalendar(),
                                   QuantLib::Actual365Fixed()),
      zeroRate_(std::move(zeroRate)), role_(std::move(role)) {}

    QuantLib::Date ZeroYieldTermStructure::maxDate() const {
        return QuantLib::Date::maxDate();
    }

    QuantLib::DiscountFactor
    ZeroYieldTermStructure::discountImpl(QuantLib::Time t) const {
        const double rate = callR(zeroRate_, t);
        if (!std::isfinite(rate))
            refuseNonFinite(rate, role_, pointText(t));
        return std::exp(-rate * t);
    }

    FullRangeLocalVolTermStructure::FullRangeLocalVolTermStructure(
        const QuantLib::Date& referenceDate)
    : QuantLib::LocalVolTermStructure(referenceDate, QuantLib::NullCalendar(),
                                      QuantLib::Following,
                                      QuantLib::Actual365Fixed()) {}

    QuantLib::Date FullRangeLocalVolTermStructure::maxDate() const {
        return QuantLib::Date::maxDate();
    }

    QuantLib::Real FullRangeLocalVolTermStructure::minStrike() const {
        return std::numeric_limits<QuantLib::Real>::epsilon();
    }

    QuantLib::Real FullRangeLocalVolTermStructure::maxStrike() const {
        return std::numeric_limits<QuantLib::Real>::max();
    }

    LocalVolSurface::LocalVolSurface(const QuantLib::Date& referenceDate,
                                     Rcpp::Function surface, std::string role)
    : FullRangeLocalVolTermStructure(referenceDate), surface_(std::move(surface)),
      role_(std::move(role)) {}

    QuantLib::Volatility LocalVolSurface::localVolImpl(QuantLib::Time t,
                                                       QuantLib::Real s) const {
        const double value = callR(surface_, t, s);
        if (!std::isfinite(value))
            refuseNonFinite(value, role_, pointText(t, s));
        return value;
    }
}
