/*
 * Builds a named list of R's missing-argument markers, which makes every formal of a module
 * function a required one.
 */
#include "module/module_entry.hpp"

namespace skarvel {

    Rcpp::List formalsWithoutDefaults(const std::vector<const char*>& names) {
        Rcpp::List arguments(names.size());
        Rcpp::CharacterVector tags(names.size());
        R_xlen_t i = 0;
        for (const char* name : names) {
            arguments[i] = R_MissingArg;
            tags[i++] = name;
        }
        arguments.names() = tags;
        return arguments;
    }
}
