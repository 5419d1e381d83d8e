/*
 * Maps scheme names to QuantLib's factories through one table, which serves both the lookup and
 * the list of accepted words, so the two cannot disagree.
 */
#include "market/fdm_scheme.hpp"

namespace skarvel {

    namespace {
        using QuantLib::FdmSchemeDesc;
        const NamedValue<FdmSchemeDesc (*)()> schemes[] = {
            {"ModifiedCraigSneyd", &FdmSchemeDesc::ModifiedCraigSneyd},
            {"CraigSneyd", &FdmSchemeDesc::CraigSneyd},
            {"Hundsdorfer", &FdmSchemeDesc::Hundsdorfer},
            {"ModifiedHundsdorfer", &FdmSchemeDesc::ModifiedHundsdorfer},
            {"ImplicitEuler", &FdmSchemeDesc::ImplicitEuler},
            {"ExplicitEuler", &FdmSchemeDesc::ExplicitEuler},
            {"Douglas", &FdmSchemeDesc::Douglas},
        };
        constexpr const char* unknownScheme = "unknown scheme type";
    }

    Vocabulary fdmSchemeVocabulary() { return vocabularyOf(schemes, unknownScheme); }

    QuantLib::FdmSchemeDesc fdmSchemeFromName(const std::string& name) {
        // The final parentheses call the factory that was found; an unknown name throws before
        // that call.
        return valueNamed(schemes, name, unknownScheme)();
    }
}
