#' Dates and year fractions
#'
#' Times in this package are year fractions from a reference date on the
#' Actual/365 (Fixed) day count: the number of days between the two dates
#' divided by 365. `yearFraction()` measures them; `dateFromYearFraction()`
#' goes back, to the nearest whole day. Dates are `Date`s, `POSIXct`s (their
#' own day in their time zone) or ISO strings such as "2027-06-21"; a number
#' is refused, as everywhere in the package: a day count and a time in years
#' look alike.
#'
#' @param from reference date.
#' @param to dates to measure.
#' @param t year fractions from `from`.
#' @return `yearFraction()`: numbers of years; `dateFromYearFraction()`:
#'   `Date` values. Both are vectorised (recycled to a common length).
#' @export
#' @examples
#' today <- Sys.Date()
#' yearFraction(today, today + c(91, 182, 365))
#' dateFromYearFraction(today, c(0.25, 0.5, 1))
yearFraction <- function(from, to) {
    as.numeric(checkDates(to, "to") - checkDates(from, "from")) / daysPerYear
}

#' @rdname yearFraction
#' @export
dateFromYearFraction <- function(from, t) {
    if (!isNumber(t)) refuseArgument("t", "year fractions (numbers)", t)
    checkDates(from, "from") + round(t * daysPerYear)
}

daysPerYear <- 365
