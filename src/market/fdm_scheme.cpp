#include "market/fdm_scheme.hpp"
#include "market/named_values.hpp"

namespace skarvel {

    QuantLib::FdmSchemeDesc fdmSchemeFromName(const std::string& name) {
        using QuantLib::FdmSchemeDesc;
        static const NamedValue<FdmSchemeDesc (*)()> schemes[] = {
            {"ModifiedCraigSneyd", &FdmSchemeDesc::ModifiedCraigSneyd},
            {"CraigSneyd", &FdmSchemeDesc::CraigSneyd},
            {"Hundsdorfer", &FdmSchemeDesc::Hundsdorfer},
            {"ModifiedHundsdorfer", &FdmSchemeDesc::ModifiedHundsdorfer},
            {"ImplicitEuler", &FdmSchemeDesc::ImplicitEuler},
            {"ExplicitEuler", &FdmSchemeDesc::ExplicitEuler},
            {"Douglas", &FdmSchemeDesc::Douglas},
        };
        return valueNamed(schemes, name, "unknown scheme type")();
    }
}
