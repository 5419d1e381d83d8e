// The version of the QuantLib release the library is built against.

#include <ql/version.hpp>

namespace skarvel {
    std::string getQuantLibVersion() {
        return QL_VERSION;
    }
}

extern "C" attribute_visible SEXP Skarvel_getQuantLibVersion() {
    BEGIN_RCPP
    Rcpp::RNGScope rngScope;
    return Rcpp::wrap(skarvel::getQuantLibVersion());
    END_RCPP
}
