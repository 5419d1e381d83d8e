// The ranges every local volatility and leverage surface of the library
// reports. QuantLib's FD operators clamp spots to the strike range and cap
// times at maxTime(), so a surface's ranges are part of its numbers: every
// surface of the library, native or called back in R, reports these.

#ifndef skarvel_market_full_range_local_vol_hpp
#define skarvel_market_full_range_local_vol_hpp

#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>

namespace skarvel {

    //! Local volatility defined up to QuantLib's last date and for every
    //! positive spot, on a fixed reference date, Actual/365 (Fixed).
    class FullRangeLocalVolTermStructure : public QuantLib::LocalVolTermStructure {
      public:
        explicit FullRangeLocalVolTermStructure(const QuantLib::Date& referenceDate);
        QuantLib::Date maxDate() const override;
        //! The time of maxDate(), computed once: QuantLib's computes it
        //! from dates on every call.
        QuantLib::Time maxTime() const override { return maxTime_; }
        QuantLib::Real minStrike() const override;
        QuantLib::Real maxStrike() const override;

      private:
        QuantLib::Time maxTime_;
    };
}

#endif
