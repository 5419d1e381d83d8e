#' Heston parameters from implied volatility quotes
#'
#' Fits the five parameters of the Heston model (v0, kappa, theta, sigma,
#' rho) to Black implied volatility quotes: the first step of the road from
#' quotes to an SLV model, before [localVolFromImpliedVols()], the leverage
#' calibration ([HestonSLVFDMModel()], [HestonSLVMCModel()]) and the pricers.
#' Each quote is priced as its out-of-the-money European option (the put
#' below the forward, the call at or above it; a quote's "optionType" is not
#' used, as both options have one implied volatility) by QuantLib's analytic Heston
#' engine (Gauss-Laguerre integration of the characteristic function, 192
#' nodes, with QuantLib's optimal control variate: within 1e-5 vol points
#' from 1 week to 5 years), and QuantLib's Levenberg-Marquardt optimiser minimises the
#' weighted sum of squares of the quotes' errors within the bounds.
#'
#' The rate curves are numbers or zero-rate curves, read as they are, or R
#' functions, tabulated once at every quoted maturity and every week up to
#' the last (zero rates linear in between), as for [localVolFromImpliedVols()].
#'
#' Quotes the model cannot fit are refused with an error: a fit whose
#' root-mean-square error over the quotes exceeds `maxError` vol points, a
#' parameter that is not a finite number, or a model price without an implied
#' volatility. A pure Heston model cannot follow the steep short end of an
#' index smile: a fit of 1-week to 5-year index quotes typically misses the
#' shortest maturities by a few vol points, which the leverage of the SLV
#' model then corrects.
#'
#' @inheritParams localVolFromImpliedVols
#' @param hestonProcess a [HestonProcess-class] object whose spot and rate
#'   curves are used and whose parameters are the start values; or leave it
#'   out and give `spot`, `r` and `q`.
#' @param start named start values overriding some of the defaults, such as
#'   `c(kappa = 2, rho = -0.7)`. Without a `hestonProcess` the defaults are
#'   v0 the square of the quote nearest the forward at the first maturity,
#'   theta the same at the last, kappa 1, sigma 0.5 and rho -0.5.
#' @param lower,upper named bounds overriding some of the defaults: v0 and
#'   theta in \[1e-6, 4\], kappa in \[1e-4, 50\], sigma in \[1e-4, 10\], rho in
#'   \[-0.999, 0.999\]. Each start value must lie within its bounds; a free
#'   parameter that ends on one is fitted with a warning naming it.
#' @param fixed names of the parameters held at their start values, such as
#'   `"kappa"`; at least one parameter must be free.
#' @param weights positive weights of the quotes, one per quote: a vector in
#'   the order of the rows of the quotes data frame, or a matrix like `vols`;
#'   equal weights by default.
#' @param errorType what the optimiser makes small, per quote:
#'   "impliedVol" (the model's implied volatility minus the quote, the
#'   default), "relativePrice" (the model price over the quote's Black price,
#'   minus 1) or "price" (the difference of the prices).
#' @param maxError the largest root-mean-square error over the quotes, in vol
#'   points (0.01 in volatility), of a fit that is accepted; `Inf` accepts any
#'   finite fit.
#' @param maxEvaluations the most evaluations of the quotes' errors the
#'   optimiser makes (each prices every quote once).
#' @return A [HestonProcess-class] with the fitted parameters, the spot and
#'   rate curves given and the mixing factor of `hestonProcess` (or 1). It
#'   carries the report of its fit, which `hestonFitReport()` reads: a data
#'   frame of class
#'   "hestonFitReport" (also a "repricingReport"), one row per quote, with
#'   the columns of [repricingReport()] ("maturity", "strike", "optionType",
#'   "impliedVol", "modelVol" and "error" in vol points) and the attribute
#'   "fit" (the start values, the root-mean-square and maximum errors, how
#'   the optimiser ended and after how many evaluations). A process changed
#'   afterwards by slot assignment keeps the report of the fit it came from. It has `print`,
#'   `summary` and `plot` methods: `summary()` gives the errors by maturity,
#'   as for a repricing.
#' @seealso [hestonImpliedVolQuotes()], which makes quotes of known Heston
#'   parameters; [localVolFromImpliedVols()], [HestonSLVFDMModel()].
#' @export
#' @examples
#' today <- Sys.Date()
#' truth <- HestonProcess(spot = 100, r = 0.02, kappa = 1.5, theta = 0.05,
#'                        sigma = 0.6, rho = -0.7, v0 = 0.04)
#' quotes <- hestonImpliedVolQuotes(today, today + c(91, 365),
#'                                  list(c(85, 100, 115), c(70, 100, 130)), truth)
#' fitted <- calibrateHeston(today, quotes, spot = 100, r = 0.02)
#' fitted
#' summary(hestonFitReport(fitted))
calibrateHeston <- function(referenceDate, maturities, strikes = NULL, vols = NULL,
                            hestonProcess, spot = hestonProcess@spot,
                            r = if (missing(hestonProcess)) 0 else hestonProcess@r,
                            q = if (missing(hestonProcess)) 0 else hestonProcess@q,
                            start = NULL, lower = NULL, upper = NULL, fixed = character(),
                            weights = NULL,
                            errorType = "impliedVol",
                            maxError = 3, maxEvaluations = 1000) {
    if (!missing(hestonProcess)) checkProcess(hestonProcess)
    if (missing(hestonProcess) && missing(spot)) {
        stop("give the spot and rate curves: a hestonProcess, or spot (and r, q)",
             call. = FALSE)
    }
    referenceDate <- checkDates(referenceDate, "referenceDate")
    refuseUnlessSingle(referenceDate, "referenceDate", "a single date")
    quotes <- quotesArgument(maturities, strikes, vols, referenceDate)
    checkVolatilities(max(quotes$impliedVol),
                      if (is.data.frame(maturities)) "impliedVol" else "vols", percents = stop)
    if (!isNumber(spot) || length(spot) != 1 || !positive(spot)) {
        refuseArgument("spot", "a single positive number", spot)
    }
    r <- rateFunction(checkRate(r, "r"), "r")
    q <- rateFunction(checkRate(q, "q"), "q")
    if (!is.character(errorType) || length(errorType) != 1 ||
        !errorType %in% hestonErrorTypes) {
        refuseArgument("errorType", paste0("one of ", paste0("\"", hestonErrorTypes, "\"",
                                                             collapse = ", ")), errorType)
    }
    if (!isNumber(maxError) || length(maxError) != 1 || is.na(maxError) || maxError <= 0) {
        refuseArgument("maxError", "a positive number of vol points (Inf for no bound)",
                       maxError)
    }
    checkCount(maxEvaluations, "maxEvaluations", minEvaluations)

    days <- as.numeric(quotes$maturity - referenceDate)
    rates <- list(r = tabulatedRate(r, "r", days), q = tabulatedRate(q, "q", days))
    t <- days / daysPerYear
    forwards <- spot * exp((rates$r(t) - rates$q(t)) * t)
    initial <- if (missing(hestonProcess)) defaultStartValues(quotes, forwards) else
        vapply(hestonParameterNames, function(p) methods::slot(hestonProcess, p), numeric(1))
    parameters <- hestonCalibrationParameters(start, lower, upper, fixed, initial)
    free <- sum(!parameters$fixed)
    if (nrow(quotes) < free) {
        stop(sprintf("%d quotes cannot determine %d free parameters: give at least as many quotes, or fix some parameters",
                     nrow(quotes), free), call. = FALSE)
    }
    weights <- quoteWeights(weights, maturities, strikes, vols)

    startProcess <- HestonProcess(spot = spot, r = rates$r, q = rates$q,
                                  v0 = parameters$start[["v0"]],
                                  kappa = parameters$start[["kappa"]],
                                  theta = parameters$start[["theta"]],
                                  sigma = parameters$start[["sigma"]],
                                  rho = parameters$start[["rho"]])
    fit <- valuedOn(referenceDate, .Call(
        "Skarvel_calibrateHeston", referenceDate, startProcess,
        list(days = days, strike = quotes$strike, impliedVol = quotes$impliedVol,
             weight = weights),
        list(lower = parameters$lower, upper = parameters$upper, fixed = parameters$fixed,
             errorType = errorType, maxEvaluations = as.numeric(maxEvaluations)),
        PACKAGE = "Skarvel"))
    report <- fitReport(quotes, forwards, fit, parameters$start, errorType)
    refuseUnfitted(report, maxError, maxEvaluations)
    fitted <- unlist(fit[hestonParameterNames])
    warnAtBounds(fitted, parameters)
    process <- methods::new("HestonProcess", r = r, q = q, spot = as.numeric(spot),
                            kappa = fitted[["kappa"]], theta = fitted[["theta"]],
                            sigma = fitted[["sigma"]], rho = fitted[["rho"]],
                            v0 = fitted[["v0"]],
                            mixingFactor = if (missing(hestonProcess)) 1 else
                                hestonProcess@mixingFactor)
    attr(process, "hestonFit") <- report
    process
}

#' @rdname calibrateHeston
#' @param process a [HestonProcess-class] object.
#' @return `hestonFitReport()`: the fit report of a process that
#'   `calibrateHeston()` made, `NULL` for any other process.
#' @export
hestonFitReport <- function(process) {
    checkProcess(process, "process")
    attr(process, "hestonFit")
}

# Levenberg-Marquardt's numerical Jacobian alone takes one evaluation per
# free parameter.
minEvaluations <- 10

# What the optimiser makes small, per quote (the native routine's names).
hestonErrorTypes <- c("impliedVol", "relativePrice", "price")

hestonParameterNames <- c("v0", "kappa", "theta", "sigma", "rho")

defaultLowerBounds <- c(v0 = 1e-6, kappa = 1e-4, theta = 1e-6, sigma = 1e-4, rho = -0.999)
defaultUpperBounds <- c(v0 = 4, kappa = 50, theta = 4, sigma = 10, rho = 0.999)

# The variances of the quotes nearest the forward at the first and the last
# maturity, and a mean reversion, vol of variance and correlation of the
# middle of what index fits give.
defaultStartValues <- function(quotes, forwards) {
    atTheMoney <- function(maturity) {
        here <- which(quotes$maturity == maturity)
        here[which.min(abs(log(quotes$strike[here] / forwards[here])))]
    }
    c(v0 = quotes$impliedVol[atTheMoney(min(quotes$maturity))]^2, kappa = 1,
      theta = quotes$impliedVol[atTheMoney(max(quotes$maturity))]^2, sigma = 0.5,
      rho = -0.5)
}

# Start values, bounds and fixed flags, each a vector named in the order of
# hestonParameterNames, from the arguments' overrides.
hestonCalibrationParameters <- function(start, lower, upper, fixed, initial) {
    override <- function(values, defaults, name) {
        if (is.null(values)) return(defaults)
        if (!isNumber(values) || is.null(names(values)) || anyNA(values) ||
            !all(names(values) %in% hestonParameterNames) || anyDuplicated(names(values))) {
            refuseArgument(name, sprintf("numbers named by some of %s",
                                         paste(hestonParameterNames, collapse = ", ")), values)
        }
        defaults[names(values)] <- values
        defaults
    }
    start <- override(start, initial, "start")
    lower <- override(lower, defaultLowerBounds, "lower")
    upper <- override(upper, defaultUpperBounds, "upper")
    if (!is.character(fixed) || anyNA(fixed) || !all(fixed %in% hestonParameterNames)) {
        refuseArgument("fixed", sprintf("names of parameters among %s",
                                        paste(hestonParameterNames, collapse = ", ")), fixed)
    }
    if (all(hestonParameterNames %in% fixed)) {
        stop("fixed holds every parameter: leave at least one free to fit", call. = FALSE)
    }
    admissible <- c(lower[c("v0", "kappa", "theta", "sigma")] > 0,
                    rho = lower[["rho"]] >= -1 && upper[["rho"]] <= 1)
    if (!all(admissible)) {
        bad <- names(admissible)[!admissible][1]
        stop(sprintf("the bounds of %s leave the Heston model's domain (%s)", bad,
                     if (bad == "rho") "rho in [-1, 1]" else "positive values"), call. = FALSE)
    }
    for (p in hestonParameterNames) {
        if (!is.finite(start[[p]]) || start[[p]] < lower[[p]] || start[[p]] > upper[[p]]) {
            stop(sprintf("the start value of %s, %s, must lie within its bounds [%s, %s]",
                         p, format(start[[p]]), format(lower[[p]]), format(upper[[p]])),
                 call. = FALSE)
        }
    }
    list(start = start, lower = lower, upper = upper,
         fixed = hestonParameterNames %in% fixed)
}

# The weights in the order in which quotesArgument() sorts the quotes: by
# maturity, then strike.
quoteWeights <- function(weights, maturities, strikes, vols) {
    if (is.data.frame(maturities)) {
        maturity <- checkDates(maturities$maturity, "maturity")
        strike <- maturities$strike
    } else {
        maturity <- rep(checkDates(maturities, "maturities"), times = length(strikes))
        strike <- rep(strikes, each = length(maturities))
    }
    if (is.null(weights)) return(rep(1, length(strike)))
    if (!isNumber(as.vector(weights)) || length(weights) != length(strike) ||
        !all(is.finite(weights) & weights > 0)) {
        refuseArgument("weights", sprintf("%d positive finite numbers, one per quote",
                                          length(strike)), as.vector(weights))
    }
    as.numeric(weights)[order(maturity, strike)]
}

# A rate as the native calibration reads it: a number or a zero-rate curve
# as it is, any other function tabulated at the quoted maturities.
tabulatedRate <- function(rate, name, maturityDays) {
    if (!is.null(attr(rate, "flatRate")) || identical(skarvelDataKind(rate), "zeroCurve")) {
        return(rate)
    }
    table <- curveTable(rate, name, maturityDays)
    zeroRateCurve(table$days / daysPerYear, table$rates)
}

fitReport <- function(quotes, forwards, fit, start, errorType) {
    error <- 100 * (fit$modelVols - quotes$impliedVol)
    fitted <- unlist(fit[hestonParameterNames])
    structure(data.frame(maturity = quotes$maturity, strike = quotes$strike,
                         optionType = ifelse(quotes$strike < forwards, "PUT", "CALL"),
                         impliedVol = quotes$impliedVol, modelVol = fit$modelVols,
                         error = error, stringsAsFactors = FALSE),
              model = sprintf("the fitted Heston model (%s)",
                              paste(hestonParameterNames, signif(fitted, 4), collapse = ", ")),
              fit = list(parameters = fitted, start = start, errorType = errorType,
                         rmsError = sqrt(mean(error^2)), maxError = max(abs(error)),
                         endCriteria = fit$endCriteria, evaluations = fit$evaluations),
              class = c("hestonFitReport", "repricingReport", "data.frame"))
}

refuseUnfitted <- function(report, maxError, maxEvaluations) {
    fit <- attr(report, "fit")
    parameters <- fit$parameters
    if (!all(is.finite(parameters))) {
        bad <- names(parameters)[!is.finite(parameters)][1]
        stop(sprintf("the Heston calibration ended without a result: %s is %s (the optimiser ended by %s)",
                     bad, format(parameters[[bad]]), fit$endCriteria), call. = FALSE)
    }
    unpriced <- which(is.na(report$modelVol))
    if (length(unpriced)) {
        i <- unpriced[1]
        stop(sprintf("the fitted Heston model cannot fit these quotes: its price of the quote at %s, strike %s has no implied volatility (%d such quotes)",
                     format(report$maturity[i]), format(report$strike[i]), length(unpriced)),
             call. = FALSE)
    }
    if (fit$rmsError > maxError) {
        worst <- which.max(abs(report$error))
        stop(sprintf(paste0("the Heston model cannot fit these quotes: the best fit found misses them by %.3g vol points ",
                            "(root mean square; %.3g at worst, at %s, strike %s), more than maxError = %s. ",
                            "Check the quotes, try other start values or bounds, or raise maxError%s"),
                     fit$rmsError, fit$maxError, format(report$maturity[worst]),
                     format(report$strike[worst]), format(maxError),
                     if (fit$endCriteria == "MaxIterations")
                         sprintf(" (the optimiser stopped at maxEvaluations = %s)",
                                 format(maxEvaluations)) else ""),
             call. = FALSE)
    }
}

# A free parameter that ends on a bound was stopped there: the quotes would
# take it further. The optimiser stops short of a bound it runs into (a step
# across it is refused), so "on" is within 0.1% of the bound (0.001 for rho).
warnAtBounds <- function(fitted, parameters) {
    free <- hestonParameterNames[!parameters$fixed]
    near <- function(bound) {
        distance <- abs(fitted - bound)
        stats::setNames(ifelse(names(fitted) == "rho", distance, distance / abs(bound)) <= 1e-3,
                        names(fitted))
    }
    atLower <- near(parameters$lower)
    atUpper <- near(parameters$upper)
    stopped <- intersect(free, hestonParameterNames[atLower | atUpper])
    if (length(stopped)) {
        which <- ifelse(atLower[stopped], "lower", "upper")
        bounds <- ifelse(atLower[stopped], parameters$lower[stopped], parameters$upper[stopped])
        warning(sprintf("calibrateHeston: %s: the quotes would take %s further; widen the bounds or fix %s",
                        paste(sprintf("%s ended on its %s bound %s", stopped, which,
                                      vapply(bounds, format, character(1))), collapse = ", "),
                        if (length(stopped) > 1) "them" else "it",
                        if (length(stopped) > 1) "them" else "it"), call. = FALSE)
    }
}

#' @rdname calibrateHeston
#' @param x a "hestonFitReport".
#' @param ... passed to the data frame's print method.
#' @export
print.hestonFitReport <- function(x, ...) {
    fit <- attr(x, "fit")
    cat(sprintf("Heston fit to %d quotes (%s errors): RMS error %.3g vol points, max %.3g\n",
                nrow(x), fit$errorType, fit$rmsError, fit$maxError))
    parameters <- function(values) {
        paste(hestonParameterNames, vapply(values, format, character(1), digits = 5),
              collapse = ", ")
    }
    cat(sprintf("  %s\n  from %s\n", parameters(fit$parameters), parameters(fit$start)))
    cat(sprintf("  the optimiser ended by %s after %d evaluations\n", fit$endCriteria,
                as.integer(fit$evaluations)))
    print.data.frame(x, ...)
    invisible(x)
}
