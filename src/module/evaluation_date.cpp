/*
 * Reads and sets QuantLib's global evaluation date, with NA in R standing for an unset date in
 * both directions. The setter returns the earlier value, so a caller can pass it back to restore
 * the state.
 */
#include "market/quantlib_settings.hpp"
#include "module/evaluation_date.hpp"
#include "interop/conversions.hpp"
#include <Rcpp.h>

namespace skarvel {

    namespace {
        SEXP asRDate(const QuantLib::Date& date) {
            Rcpp::NumericVector day(1, NA_REAL);
            if (date != QuantLib::Date())
                day[0] = static_cast<double>(date.serialNumber() - rEpochSerial);
            day.attr("class") = "Date";
            return day;
        }
    }

    SEXP evaluationDate() {
        BEGIN_RCPP
        return asRDate(QuantLib::Settings::instance().evaluationDate().value());
        END_RCPP
    }

    SEXP setEvaluationDate(SEXP date) {
        BEGIN_RCPP
        if (!Rf_isReal(date) || Rf_xlength(date) != 1)
            Rcpp::stop("the evaluation date must be a single Date or NA");
        // Read before the assignment overwrites it, and protected because the conversion below may
        // allocate.
        SEXP before = PROTECT(asRDate(QuantLib::Settings::instance().evaluationDate().value()));
        const double day = REAL(date)[0];
        // A null Date is QuantLib's unset state.
        QuantLib::Settings::instance().evaluationDate() =
            ISNAN(day) ? QuantLib::Date() : Rcpp::as<QuantLib::Date>(date);
        UNPROTECT(1);
        return before;
        END_RCPP
    }
}
