// The Andreasen-Huge local volatility of an R function's "skarvelData".

#ifndef skarvel_adapters_andreasen_huge_routines_hpp
#define skarvel_adapters_andreasen_huge_routines_hpp

#include "market/named_values.hpp"
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>

namespace skarvel {

    //! The native surface of "skarvelData" of kind "andreasenHuge": the one
    //! its "pointer" holds, or, when that pointer is absent or empty (after
    //! a restore from a saved workspace, or on a future worker), one
    //! calibrated afresh from the quotes, curves and settings of the data.
    QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>
    andreasenHugeLocalVolFromData(SEXP data);

    //! The calibration and interpolation names of the data's settings.
    Vocabularies andreasenHugeVocabularies();
}

extern "C" {
    //! Calibrates the data's surface: list(pointer, maxError, meanError,
    //! minStrike, maxStrike, lastTime).
    SEXP Skarvel_andreasenHugeLocalVol(SEXP data);
    //! Local (implied FALSE) or implied volatilities at the pairs (t, s).
    SEXP Skarvel_andreasenHugeValues(SEXP pointer, SEXP t, SEXP s, SEXP implied);
}

#endif
