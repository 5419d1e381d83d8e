// A yield curve and a local volatility surface whose values come from R
// functions, one R call per value QuantLib asks for.

#ifndef skarvel_market_rfunction_term_structures_hpp
#define skarvel_market_rfunction_term_structures_hpp

#include "market/full_range_local_vol.hpp"
#include <ql/termstructures/yieldtermstructure.hpp>

namespace skarvel {

    //! Curve with discount factor exp(-r(t) t) for the R function r.
    class ZeroYieldTermStructure : public QuantLib::YieldTermStructure {
      public:
        ZeroYieldTermStructure(const QuantLib::Date& referenceDate,
                               Rcpp::Function zeroRate);
        QuantLib::Date maxDate() const override;

      protected:
        QuantLib::DiscountFactor discountImpl(QuantLib::Time t) const override;

      private:
        Rcpp::Function zeroRate_;
    };

    //! Surface whose value at (t, s) is the R function f(t, s).
    class LocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        LocalVolSurface(const QuantLib::Date& referenceDate,
                        Rcpp::Function surface);

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        Rcpp::Function surface_;
    };
}

#endif
