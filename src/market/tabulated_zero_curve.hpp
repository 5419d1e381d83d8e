// A zero curve from a table of zero rates, or a flat one from a single rate.

#ifndef skarvel_market_tabulated_zero_curve_hpp
#define skarvel_market_tabulated_zero_curve_hpp

#include <ql/termstructures/yieldtermstructure.hpp>
#include <vector>

namespace skarvel {

    //! Continuously compounded zero rates, Actual/365 (Fixed), at the given
    //! days after referenceDate (increasing, the first one 0), linear in
    //! between and at a flat forward beyond the last; a single rate is a flat curve.
    QuantLib::Handle<QuantLib::YieldTermStructure>
    tabulatedZeroCurve(const QuantLib::Date& referenceDate,
                       const std::vector<int>& days,
                       const std::vector<QuantLib::Rate>& rates);
}

#endif
