/*
 * Finds the pricer entry whose name equals the given one and runs its argument checks; a pass
 * returns NULL, an unmatched name is an R error.
 */
#include "module/argument_check_routine.hpp"
#include "module/pricer_entries.hpp"
#include <string>

SEXP Skarvel_checkModuleArguments(SEXP name, SEXP arguments) {
    BEGIN_RCPP
    const auto function = Rcpp::as<std::string>(name);
    for (const skarvel::ModuleEntry* entry : skarvel::pricerEntries()) {
        if (function == entry->name()) {
            entry->checkArguments(arguments);
            return R_NilValue;
        }
    }
    Rcpp::stop("no pricing function " + function + " in the module");
    END_RCPP
}
