#include "market/fdm_scheme.hpp"

namespace skarvel {

    QuantLib::FdmSchemeDesc fdmSchemeFromName(const std::string& name) {
        using QuantLib::FdmSchemeDesc;
        static const struct {
            const char* name;
            FdmSchemeDesc (*scheme)();
        } schemes[] = {
            {"ModifiedCraigSneyd", &FdmSchemeDesc::ModifiedCraigSneyd},
            {"CraigSneyd", &FdmSchemeDesc::CraigSneyd},
            {"Hundsdorfer", &FdmSchemeDesc::Hundsdorfer},
            {"ModifiedHundsdorfer", &FdmSchemeDesc::ModifiedHundsdorfer},
            {"ImplicitEuler", &FdmSchemeDesc::ImplicitEuler},
            {"ExplicitEuler", &FdmSchemeDesc::ExplicitEuler},
            {"Douglas", &FdmSchemeDesc::Douglas},
        };
        for (const auto& entry : schemes)
            if (name == entry.name)
                return entry.scheme();
        Rcpp::stop("unknown scheme type");
    }
}
