/*
 * Gathers the word tables of the options, touches, calibration and data inputs into one list, then
 * copies it into an R list whose names are the vocabularies' own.
 */
#include "module/vocabulary_routine.hpp"
#include "adapters/andreasen_huge_routines.hpp"
#include "adapters/data_inputs.hpp"
#include "market/fdm_scheme.hpp"
#include "models/heston_slv_fdm_model.hpp"
#include "pricers/option_terms.hpp"
#include "pricers/touch_terms.hpp"
#include <Rcpp.h>

extern "C" SEXP Skarvel_vocabularies() {
    using namespace skarvel;
    BEGIN_RCPP
    Vocabularies all = optionVocabularies();
    for (const Vocabularies& more :
         {touchVocabularies(), fokkerPlanckVocabularies(), andreasenHugeVocabularies()})
        all.insert(all.end(), more.begin(), more.end());
    all.emplace_back("fdmScheme", fdmSchemeVocabulary());
    all.emplace_back("dataKind", dataKindVocabulary());
    // Both vectors are sized once, so every table must be appended above; entry i of each comes
    // from the same vocabulary, which keeps names and tables aligned.
    Rcpp::List tables(all.size());
    Rcpp::CharacterVector names(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        names[i] = all[i].first;
        tables[i] = Rcpp::List::create(Rcpp::Named("words") = all[i].second.words,
                                       Rcpp::Named("unknown") = all[i].second.unknown);
    }
    tables.attr("names") = names;
    return tables;
    END_RCPP
}
