// R functions that stand for data. A function the package makes from numbers,
// tables or a calibrated model carries the attribute "skarvelData": a list
// whose element "kind" (one string) names what it stands for and whose other
// elements hold the data. Such a function reaches QuantLib as the native
// curve or surface of its kind, which gives the numbers the function gives;
// any other function, or one whose kind or data the library does not know,
// is called back in R for every value.

#ifndef skarvel_adapters_data_inputs_hpp
#define skarvel_adapters_data_inputs_hpp

#include "market/data_term_structures.hpp"
#include "market/named_values.hpp"
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>
#include <ql/termstructures/yieldtermstructure.hpp>
#include <string>

namespace skarvel {

    //! The kind of a calibrated model's leverage saved with the model: its
    //! grid, as Skarvel_calibratedLeverageGrid gives it.
    constexpr char savedLeverageKind[] = "savedLeverage";

    //! The surface of saved-leverage data (the elements of the kind above),
    //! times from an arbitrary reference date, or null when the data is not
    //! of that form.
    ext::shared_ptr<QuantLib::LocalVolTermStructure> savedLeverageSurface(SEXP data);

    //! The kinds of data the library reads natively, curves then surfaces.
    Vocabulary dataKindVocabulary();

    //! The surface of "gridSurface" data (its elements "times", "spots" and
    //! "values"), times from an arbitrary reference date, or null when the
    //! data is not of that form.
    ext::shared_ptr<GridLocalVolSurface> gridSurfaceOf(SEXP data);

    //! The zero-rate curve of the R function r(t), times from referenceDate;
    //! `role` ("rate", "dividend yield") names r in the error for a value
    //! that is not finite.
    ext::shared_ptr<QuantLib::YieldTermStructure>
    rateCurve(const QuantLib::Date& referenceDate, const Rcpp::Function& r,
              const std::string& role);

    //! The surface of the R function f(t, s); `role` ("leverage", "local
    //! volatility") names f in the error for a value that is not finite.
    ext::shared_ptr<QuantLib::LocalVolTermStructure>
    localVolSurface(const QuantLib::Date& referenceDate, const Rcpp::Function& f,
                    const std::string& role);
}

#endif
