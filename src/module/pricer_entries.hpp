// The pricing functions of the module: each converts its R arguments into
// QuantLib objects and settings in the order of its checks, prices
// (pricers/pricers.hpp) and returns the results as a named R list.

#ifndef skarvel_module_pricer_entries_hpp
#define skarvel_module_pricer_entries_hpp

#include "module/module_entry.hpp"
#include <vector>

namespace skarvel {

    //! The pricing functions, in the order the module registers them.
    const std::vector<const ModuleEntry*>& pricerEntries();
}

#endif
