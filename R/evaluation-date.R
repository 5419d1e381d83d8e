# QuantLib judges an option's expiry (an option maturing on or before its
# global evaluation date prices 0), its implied-volatility searches ("option
# expired") and a forward option's reset date ("reset date in the past")
# against its global evaluation date, which is the machine's date while unset.
# Nothing else on the package's paths reads it: the curves, surfaces,
# calibrations and engines measure time from the reference date they are
# built on. So the named pricers value on their reference date by setting the
# evaluation date for the duration of the call. The module's own functions and
# classes leave it as they find it.

# The evaluation date as QuantLib holds it: a `Date`, NA while unset.
quantLibEvaluationDate <- function() {
    .Call("Skarvel_evaluationDate", PACKAGE = "Skarvel")
}

# Sets QuantLib's evaluation date to the `Date` `date` (NA unsets it) and
# returns the raw value it had.
setQuantLibEvaluationDate <- function(date) {
    .Call("Skarvel_setEvaluationDate", as.double(unclass(date)), PACKAGE = "Skarvel")
}

# Evaluates `expr` with QuantLib's evaluation date at `referenceDate`, then
# puts back exactly the raw value it had (an unset date stays unset, rather
# than pinned to the day of the call), whatever happens: an error or an
# interrupt included.
valuedOn <- function(referenceDate, expr) {
    before <- quantLibEvaluationDate()
    on.exit(setQuantLibEvaluationDate(before), add = TRUE)
    setQuantLibEvaluationDate(referenceDate)
    expr
}
