// Reading the elements of a named R list that R code may have made by hand
// (a "skarvelData" attribute): nothing here raises an R error or touches an
// element before its type and length are checked.

#ifndef skarvel_interop_data_list_hpp
#define skarvel_interop_data_list_hpp

#include <Rinternals.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace skarvel {

    //! The element `name` of `list`, R_NilValue if `list` is not a named
    //! list or has no such element.
    inline SEXP listElement(SEXP list, const char* name) {
        if (TYPEOF(list) != VECSXP)
            return R_NilValue;
        SEXP names = Rf_getAttrib(list, R_NamesSymbol);
        if (TYPEOF(names) != STRSXP)
            return R_NilValue;
        const R_xlen_t n = std::min(Rf_xlength(names), Rf_xlength(list));
        for (R_xlen_t i = 0; i < n; ++i)
            if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0)
                return VECTOR_ELT(list, i);
        return R_NilValue;
    }

    //! The finite doubles of `x`, if it is a double vector of at least
    //! `minLength` elements that are all finite.
    inline bool finiteDoubles(SEXP x, std::vector<double>& values, R_xlen_t minLength = 1) {
        if (TYPEOF(x) != REALSXP || Rf_xlength(x) < minLength)
            return false;
        values.assign(REAL(x), REAL(x) + Rf_xlength(x));
        for (double v : values)
            if (!std::isfinite(v))
                return false;
        return true;
    }
}

#endif
