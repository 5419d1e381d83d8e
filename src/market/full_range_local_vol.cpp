/*
 * Gives local volatility surfaces their common reference date setup and the widest date and spot
 * ranges.
 */
#include "market/full_range_local_vol.hpp"
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <limits>

namespace skarvel {

    // The base class is initialised first, so its reference date and day counter are ready when
    // timeFromReference computes maxTime_.
    FullRangeLocalVolTermStructure::FullRangeLocalVolTermStructure(
        const QuantLib::Date& referenceDate)
    : QuantLib::LocalVolTermStructure(referenceDate, QuantLib::NullCalendar(),
                                      QuantLib::Following,
                                      QuantLib::Actual365Fixed()),
      maxTime_(timeFromReference(QuantLib::Date::maxDate())) {}

    QuantLib::Date FullRangeLocalVolTermStructure::maxDate() const {
        return QuantLib::Date::maxDate();
    }

    QuantLib::Real FullRangeLocalVolTermStructure::minStrike() const {
        // About 2.2e-16: above zero, so a spot clamped to this range stays positive.
        return std::numeric_limits<QuantLib::Real>::epsilon();
    }

    QuantLib::Real FullRangeLocalVolTermStructure::maxStrike() const {
        return std::numeric_limits<QuantLib::Real>::max();
    }
}
