// The values that a curve's or a surface's function gives QuantLib must be
// finite: QuantLib would carry a NaN or an infinity on into a meaningless
// price. A function is named by its role ("rate", "leverage", ...).

#ifndef skarvel_market_finite_value_hpp
#define skarvel_market_finite_value_hpp

#include <ql/types.hpp>
#include <string>

namespace skarvel {

    //! `value`, or an error such as "the rate function returned NaN at t = 0.5".
    QuantLib::Real requireFinite(QuantLib::Real value, const std::string& role,
                                 QuantLib::Time t);

    //! `value`, or an error such as "the leverage function returned NaN at
    //! t = 0.25, s = 80".
    QuantLib::Real requireFinite(QuantLib::Real value, const std::string& role,
                                 QuantLib::Time t, QuantLib::Real s);
}

#endif
