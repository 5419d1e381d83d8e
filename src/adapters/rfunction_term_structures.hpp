// A yield curve and a local volatility surface whose values come from R
// functions, one R call per value QuantLib asks for. Each knows the role of
// its function ("rate", "leverage", ...): a value that is not finite (NA,
// NaN, Inf) ends the computation with an error naming the role and the point,
// since QuantLib would carry it on into a NaN or a meaningless price.

#ifndef skarvel_adapters_rfunction_term_structures_hpp
#define skarvel_adapters_rfunction_term_structures_hpp

#include "market/full_range_local_vol.hpp"
#include <ql/termstructures/yieldtermstructure.hpp>
#include <string>

namespace skarvel {

    //! Curve with discount factor exp(-r(t) t) for the R function r.
    class ZeroYieldTermStructure : public QuantLib::YieldTermStructure {
      public:
        ZeroYieldTermStructure(const QuantLib::Date& referenceDate,
                               Rcpp::Function zeroRate, std::string role);
        QuantLib::Date maxDate() const override;

      protected:
        QuantLib::DiscountFactor discountImpl(QuantLib::Time t) const override;

      private:
        Rcpp::Function zeroRate_;
        std::string role_;
    };

    //! Surface whose value at (t, s) is the R function f(t, s).
    class LocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        LocalVolSurface(const QuantLib::Date& referenceDate,
                        Rcpp::Function surface, std::string role);

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        Rcpp::Function surface_;
        std::string role_;
    };
}

#endif
