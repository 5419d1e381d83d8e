// QuantLib's global evaluation date, read and set from R. QuantLib judges
// expiry (an option maturing on or before it prices 0), the implied-volatility
// searches and a forward option's reset date against it; the named interface
// sets it to its reference date for the duration of a call.

#ifndef skarvel_module_evaluation_date_hpp
#define skarvel_module_evaluation_date_hpp

namespace skarvel {

    //! The evaluation date as QuantLib holds it: a `Date` day count, or NA
    //! when it is unset (QuantLib then takes the machine's date on every
    //! access, so an unset date is not today's date pinned).
    SEXP evaluationDate();

    //! Sets the evaluation date to the day count `date` (a `Date`), or unsets
    //! it for NA; returns the raw value before, as `evaluationDate()` does.
    SEXP setEvaluationDate(SEXP date);
}

#endif
