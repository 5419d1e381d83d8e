// Lists of words (option types, schemes, Green's function names) as tables:
// one table, one lookup, one error message.

#ifndef skarvel_market_named_values_hpp
#define skarvel_market_named_values_hpp

#include "market/input_error.hpp"
#include <cstddef>
#include <string>
#include <utility>

namespace skarvel {

    template <class Value>
    using NamedValue = std::pair<const char*, Value>;

    //! The value of the first entry whose name equals `name` exactly (the
    //! table's order is the order of comparison); the input error `unknown` if
    //! none does.
    template <class Value, std::size_t N>
    Value valueNamed(const NamedValue<Value> (&table)[N], const std::string& name,
                     const char* unknown) {
        for (const auto& entry : table)
            if (name == entry.first)
                return entry.second;
        refuseInput(unknown);
    }
}

#endif
