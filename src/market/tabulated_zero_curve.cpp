/*
 * Turns day offsets and zero rates into a yield curve handle, choosing a flat curve for one rate
 * and an interpolated one otherwise.
 */
#include "market/tabulated_zero_curve.hpp"
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/termstructures/yield/zerocurve.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

namespace skarvel {

    QuantLib::Handle<QuantLib::YieldTermStructure>
    tabulatedZeroCurve(const QuantLib::Date& referenceDate,
                       const std::vector<int>& days,
                       const std::vector<QuantLib::Rate>& rates) {
        QL_REQUIRE(!rates.empty() && days.size() == rates.size(),
                   "a zero curve needs as many days as rates, and one at least");
        const QuantLib::Actual365Fixed dayCounter;
        // The single day offset is not read here: the rate holds from referenceDate on.
        if (rates.size() == 1)
            return QuantLib::Handle<QuantLib::YieldTermStructure>(
                QuantLib::ext::make_shared<QuantLib::FlatForward>(referenceDate, rates[0],
                                                                  dayCounter));
        std::vector<QuantLib::Date> dates;
        dates.reserve(days.size());
        for (int day : days)
            dates.push_back(referenceDate + day);
        // QuantLib takes the first date as the curve's reference date, hence the first offset of
        // 0. Rates of 0.02 at day 0 and 0.03 at day 365 give 0.024 at day 146.
        auto curve = QuantLib::ext::make_shared<QuantLib::ZeroCurve>(
            dates, rates, dayCounter, QuantLib::NullCalendar());
        // Without this, a request past the last date would throw.
        curve->enableExtrapolation();
        return QuantLib::Handle<QuantLib::YieldTermStructure>(curve);
    }
}
