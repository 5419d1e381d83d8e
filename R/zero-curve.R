#' A zero-rate curve from a table
#'
#' Builds the rate function r(t) of a table of zero rates: continuously
#' compounded, linear in the year fraction t between the nodes and flat
#' before the first node and after the last. It can stand wherever a rate
#' function does ([HestonProcess()]'s `r` and `q`, [localVolFromImpliedVols()]);
#' the pricers and models read the table natively, without calling R, and get
#' the numbers the function returns.
#'
#' @param times the nodes: increasing year fractions from the reference date
#'   (Actual/365 Fixed, not negative), or increasing dates, measured from
#'   `referenceDate` with [yearFraction()]. Times that are all whole numbers,
#'   the last beyond 50 years, are warned of as day counts.
#' @param rates zero rates at the nodes, as many as `times`: fractions (0.02
#'   for 2%), a rate above 1 in absolute value is warned of as a percent.
#' @param referenceDate the date the times count from when `times` are dates;
#'   use the pricers' reference date.
#' @return A function of t (vectorised) that carries its table.
#' @export
#' @examples
#' curve <- zeroRateCurve(c(0.25, 1, 5), c(0.02, 0.025, 0.03))
#' curve(c(0, 0.5, 10))
#' today <- Sys.Date()
#' r <- zeroRateCurve(today + c(91, 365, 1826), c(0.02, 0.025, 0.03),
#'                    referenceDate = today)
#' HestonProcess(r = r, q = 0.01)
zeroRateCurve <- function(times, rates, referenceDate = Sys.Date()) {
    if (inherits(times, "Date")) {
        times <- yearFraction(referenceDate, times)
    }
    if (!is.numeric(times) || length(times) < 1 || !all(is.finite(times)) ||
        any(times < 0) || any(diff(times) <= 0)) {
        stop("times must be increasing year fractions from 0 on, or increasing dates ",
             "from referenceDate on", call. = FALSE)
    }
    if (!is.numeric(rates) || length(rates) != length(times) || !all(is.finite(rates))) {
        stop(sprintf("rates must be %d finite numbers, one per time", length(times)),
             call. = FALSE)
    }
    times <- as.numeric(times)
    rates <- as.numeric(rates)
    warnOfDayCounts(times, "times")
    warnOfPercentRates(rates, "rates")
    withSkarvelData(tableInterpolation(times, rates), "zeroCurve", times = times,
                    rates = rates)
}

# Linear interpolation of `values` at the increasing `nodes`, flat beyond
# them, as a function of x: the arithmetic of the library's native tables.
tableInterpolation <- function(nodes, values) {
    if (length(nodes) == 1) {
        return(function(x) rep(values, length(x)))
    }
    last <- length(nodes)
    function(x) {
        x[x < nodes[1]] <- nodes[1]
        x[x > nodes[last]] <- nodes[last]
        i <- .bincode(x, nodes, right = FALSE, include.lowest = TRUE)
        u <- (x - nodes[i]) / (nodes[i + 1] - nodes[i])
        (1 - u) * values[i] + u * values[i + 1]
    }
}
