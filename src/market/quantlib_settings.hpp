// QuantLib's global settings (the evaluation date among them) are a
// singleton defined in QuantLib's shared library, where its own code reads
// them. This library hides its symbols, so a
// singleton instantiated here would be a private second copy: QuantLib's
// expiry tests would never see a date set through it, and the inline checks
// compiled here (a forward option's reset date) would never see QuantLib's.
// Include this header first in every source file that reaches them: the
// singleton is then declared with default visibility and taken from QuantLib.

#ifndef skarvel_market_quantlib_settings_hpp
#define skarvel_market_quantlib_settings_hpp

#pragma GCC visibility push(default)
#include <ql/settings.hpp>
extern template class QuantLib::Singleton<QuantLib::Settings>;
#pragma GCC visibility pop

#endif
