// Black-Scholes implied volatility of a barrier option's model price.

#ifndef skarvel_pricers_implied_vol_hpp
#define skarvel_pricers_implied_vol_hpp

#include "market/shared_ptr.hpp"
#include <ql/instruments/barrieroption.hpp>
#include <ql/processes/hestonprocess.hpp>

namespace skarvel {

    //! The lowest Black-Scholes volatility that reproduces `value`, searched
    //! bracket after bracket of width 0.01 from 1e-4 (a barrier price need not
    //! be monotonic in the volatility, so one wide bracket can miss a root or
    //! hold two); NaN when none of the 200 brackets holds one. The spot and
    //! curves are those of the Heston process.
    double barrierImpliedVolatility(
        const QuantLib::BarrierOption& option, QuantLib::Real value,
        const ext::shared_ptr<QuantLib::HestonProcess>& process);
}

#endif
