# The Andreasen-Huge local volatility of localVolFromImpliedVols(): calibrated
# natively once; its R functions evaluate the native surface, and its
# "skarvelData" holds what it takes to calibrate it again where the native
# object is gone (a restored workspace, a parallel worker).

andreasenHugeSurface <- function(referenceDate, quotes, spot, r, q, settings,
                                 allowArbitrage = FALSE) {
    settings <- checkedAndreasenHugeSettings(settings)
    maturities <- unique(quotes$maturity)
    maturityDays <- as.numeric(maturities - referenceDate)
    data <- c(list(kind = "andreasenHuge", referenceDate = doubleDate(referenceDate),
                   quotes = quotes, spot = as.numeric(spot),
                   r = curveTable(r, "r", maturityDays),
                   q = curveTable(q, "q", maturityDays)),
              settings, allowArbitrage = allowArbitrage)
    calibration <- .Call("Skarvel_andreasenHugeLocalVol", data, PACKAGE = "Skarvel")
    data$pointer <- calibration$pointer
    values <- andreasenHugeFunctions(data)
    maturityTimes <- maturityDays / daysPerYear
    forwards <- forwardCurve(spot, r, q)(maturityTimes)
    missed <- quoteErrors(quotes, maturityTimes, forwards, values$impliedVol)
    refuseCalibrationError(missed, quotes, values$impliedVol, allowArbitrage)
    structure(list(localVol = values$localVol, impliedVol = values$impliedVol,
                   referenceDate = referenceDate, maturities = maturities,
                   strikes = sort(unique(quotes$strike)), quotes = quotes,
                   spot = spot, r = r, q = q,
                   forwards = forwards, quoteErrors = missed,
                   calibrationError = c(max = calibration$maxError,
                                        mean = calibration$meanError),
                   strikeRange = c(calibration$minStrike, calibration$maxStrike),
                   settings = settings),
              class = c("AndreasenHugeLocalVolSurface", "impliedLocalVolSurface"))
}

# The calibration's error at each quote, in volatility: the surface's implied
# volatility against the quote, NaN for a quote whose out-of-the-money option
# is worth less than `arbitrageTolerance` of the forward (a price of nothing
# fixes no volatility, and QuantLib's own figure then runs to 1e9 and more),
# Inf where the surface has no implied volatility.
quoteErrors <- function(quotes, maturityTimes, forwards, impliedVol) {
    i <- match(quotes$maturity, unique(quotes$maturity))
    t <- maturityTimes[i]
    x <- quotes$strike / forwards[i]
    call <- normalisedCall(x, quotes$impliedVol^2 * t)
    outOfTheMoney <- ifelse(x >= 1, call, call - (1 - x))
    missed <- abs(impliedVol(t, quotes$strike) - quotes$impliedVol)
    missed[!is.finite(missed)] <- Inf
    missed[outOfTheMoney < arbitrageTolerance] <- NaN
    missed
}

# A calibration that misses a quote by more than 1 vol point has failed:
# free of arbitrage, the quotes of bench/andreasen-huge-error.R are met
# within 0.01 vol points under every calibration and interpolation type but
# one (piecewise constant, 5.6 on a one-week smile out to 60 and 150); quotes
# with arbitrage are missed by 8 to 35.
maxCalibrationError <- 0.01

# A calibration error above the bound, refused (or with `allow`, warned of)
# naming the quotes missed most.
refuseCalibrationError <- function(missed, quotes, impliedVol, allow) {
    judged <- !is.nan(missed)
    if (!any(judged) || max(missed[judged]) <= maxCalibrationError) {
        return(invisible())
    }
    worst <- utils::head(order(-ifelse(judged, missed, -1)), 3)
    worst <- worst[judged[worst] & missed[worst] > maxCalibrationError]
    problem <- sprintf("the Andreasen-Huge calibration misses the quotes by up to %s vol points (more than %s): %s",
                       format(100 * max(missed[judged]), digits = 3),
                       format(100 * maxCalibrationError),
                       paste(sprintf("%s strike %s quoted %s, off by %s vol points",
                                     format(quotes$maturity[worst]),
                                     format(quotes$strike[worst], trim = TRUE),
                                     format(quotes$impliedVol[worst], digits = 4, trim = TRUE),
                                     format(100 * missed[worst], digits = 3, trim = TRUE)),
                             collapse = "; "))
    if (allow) {
        warning(problem, " (allowArbitrage = TRUE: the surface is built all the same)",
                call. = FALSE)
    } else {
        stop(problem, "; the usual causes are arbitrage in the quotes or an interpolationType too coarse for them (give allowArbitrage = TRUE to build the surface all the same)",
             call. = FALSE)
    }
}

checkedAndreasenHugeSettings <- function(settings) {
    choices <- lapply(stats::setNames(nm = c("calibrationType", "interpolationType")), words)
    for (name in names(choices)) {
        value <- settings[[name]]
        if (!is.character(value) || length(value) != 1 || !value %in% choices[[name]]) {
            stop(sprintf("%s must be one of %s", name,
                         paste0("\"", choices[[name]], "\"", collapse = ", ")), call. = FALSE)
        }
    }
    n <- settings$nGridPoints
    if (!is.numeric(n) || length(n) != 1 || !is.finite(n) || n != round(n) ||
        n < minGridPoints || n > maxGridPoints) {
        stop(sprintf("nGridPoints must be a whole number from %d to %d", minGridPoints,
                     maxGridPoints), call. = FALSE)
    }
    settings$nGridPoints <- as.numeric(n)
    settings
}

# The strike grid must resolve the quoted strikes; beyond the upper bound a
# calibration takes minutes and gains nothing.
minGridPoints <- 10
maxGridPoints <- 20000

# A rate curve as the native surface takes it: a number as itself, a function
# tabulated at day 0, every quoted maturity and every week up to the last one.
curveTable <- function(rate, name, maturityDays) {
    flat <- attr(rate, "flatRate")
    if (!is.null(flat)) {
        return(list(days = 0, rates = as.numeric(flat)))
    }
    days <- sort(unique(c(0, maturityDays, seq(0, max(maturityDays) + 7, by = 7))))
    rates <- vapply(days / daysPerYear, function(t) {
        value <- rate(t)
        if (!is.numeric(value) || length(value) != 1 || !is.finite(value)) NA_real_ else value
    }, numeric(1))
    if (anyNA(rates)) {
        stop(sprintf("%s must return one finite number at every time; it does not at t = %s",
                     name, format(days[is.na(rates)][1] / daysPerYear)), call. = FALSE)
    }
    list(days = as.numeric(days), rates = rates)
}

# The local and implied volatility functions of the surface of `data`: one
# native call per call, vectorised over (t, s), recycled to a common length.
# Both share the pointer, which a restored function replaces by a surface
# calibrated again from the data.
andreasenHugeFunctions <- function(data) {
    values <- function(t, s, implied) {
        n <- max(length(t), length(s))
        if (min(length(t), length(s)) == 0) return(numeric())
        if (identical(data$pointer, nullPointer)) {
            data$pointer <<- .Call("Skarvel_andreasenHugeLocalVol", data,
                                   PACKAGE = "Skarvel")$pointer
        }
        .Call("Skarvel_andreasenHugeValues", data$pointer, rep_len(as.numeric(t), n),
              rep_len(as.numeric(s), n), implied, PACKAGE = "Skarvel")
    }
    localVol <- function(t, s) values(t, s, FALSE)
    attr(localVol, "skarvelData") <- data
    list(localVol = localVol, impliedVol = function(t, strike) values(t, strike, TRUE))
}

# What an external pointer becomes when it is saved and restored.
nullPointer <- methods::new("externalptr")

#' @rdname localVolFromImpliedVols
#' @export
print.AndreasenHugeLocalVolSurface <- function(x, ...) {
    cat("Andreasen-Huge local volatility from implied volatilities\n")
    printQuotesLine(x)
    cat(sprintf("  calibration %s, interpolation %s, %d strike grid points from %s to %s\n",
                x$settings$calibrationType, x$settings$interpolationType,
                as.integer(x$settings$nGridPoints), format(x$strikeRange[1], digits = 5),
                format(x$strikeRange[2], digits = 5)))
    cat(sprintf("  implied volatility error at the quotes: max %.3g, mean %.3g (%.3g and %.3g vol points)\n",
                x$calibrationError[["max"]], x$calibrationError[["mean"]],
                100 * x$calibrationError[["max"]], 100 * x$calibrationError[["mean"]]))
    judged <- x$quoteErrors[!is.nan(x$quoteErrors)]
    if (length(judged)) {
        cat(sprintf("  the surface's implied volatility at the %d quotes worth 1e-6 of the forward: within %.3g vol points\n",
                    length(judged), 100 * max(judged)))
    }
    printLocalVolAtQuotes(x)
    invisible(x)
}
