// Lists of words (option types, schemes, Green's function names) as tables:
// one table, one lookup, one error message.

#ifndef skarvel_market_named_values_hpp
#define skarvel_market_named_values_hpp

#include "market/input_error.hpp"
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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

    //! The words of a table as R reads them: in the table's order, with the
    //! error that refuses any other word.
    struct Vocabulary {
        std::vector<std::string> words;
        std::string unknown;
    };

    template <class Value, std::size_t N>
    Vocabulary vocabularyOf(const NamedValue<Value> (&table)[N], const char* unknown) {
        Vocabulary vocabulary{{}, unknown};
        for (const auto& entry : table)
            vocabulary.words.emplace_back(entry.first);
        return vocabulary;
    }

    //! Vocabularies by the name R knows them by.
    using Vocabularies = std::vector<std::pair<std::string, Vocabulary>>;
}

#endif
