// Finite-difference schemes by name.

#ifndef skarvel_market_fdm_scheme_hpp
#define skarvel_market_fdm_scheme_hpp

#include "market/named_values.hpp"
#include <ql/methods/finitedifferences/solvers/fdmbackwardsolver.hpp>
#include <string>

namespace skarvel {

    //! The scheme of QuantLib's factory of that name, matched exactly.
    QuantLib::FdmSchemeDesc fdmSchemeFromName(const std::string& name);
    //! The scheme names, in the order they are matched.
    Vocabulary fdmSchemeVocabulary();
}

#endif
