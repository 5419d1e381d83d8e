// Shared pointers as QuantLib spells them: boost's or the standard library's,
// as QuantLib was configured.

#ifndef skarvel_market_shared_ptr_hpp
#define skarvel_market_shared_ptr_hpp

#include <ql/shared_ptr.hpp>

namespace skarvel {
    namespace ext = QuantLib::ext;
}

#endif
