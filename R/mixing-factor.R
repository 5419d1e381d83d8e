#' The mixing factor that reprices exotic quotes
#'
#' Finds the mixing factor of the SLV model (see [HestonProcess()]) at which
#' the model reprices quoted exotic options, as desks set it from a few
#' liquid double no-touches. Every trial factor calibrates the leverage
#' afresh to `localVol` (the vanillas keep repricing) and prices the quoted
#' exotics under it; Brent's bracketing root search ([stats::uniroot()]) over
#' \[`lower`, 1\] finds the factor at which the mean of the model prices minus
#' the quotes is 0 (for one quote: the model price is the quote). A factor of
#' 0 is refused by the model, hence `lower`, 0.05 by default.
#'
#' The search first calibrates at both ends. Quotes that the two ends do not
#' bracket are refused, naming the range of prices the model reaches. The
#' search then stops as soon as the mean error is within `tolerance`, or
#' after `maxCalibrations` calibrations in all, with a warning.
#'
#' One factor is fitted for all quotes: the calibration takes one factor
#' for its whole horizon, so a factor per maturity would price each maturity
#' under a model of its own. To fit one per maturity, call the function once
#' per maturity with that maturity's quotes.
#'
#' @param exoticQuotes a data frame, one quoted option per row: the column
#'   `product` names it ("doubleNoTouch" prices with
#'   [hestonSLVDoubleNoTouchBarrierPricer()], whose defaults make the double
#'   no-touch), the column `price` holds the quoted price, and the other
#'   columns its terms, named like the pricer's arguments (`barrierLo`,
#'   `barrierHi`, `maturityDate`, ...), as [priceBook()] takes them.
#' @param localVol the local volatility the leverage is calibrated to: a
#'   surface made by [localVolFromImpliedVols()], or anything
#'   [HestonSLVFDMModel()] takes as its `localVol`.
#' @param hestonProcess a [HestonProcess-class] object; its mixing factor is
#'   the one searched for.
#' @param params the calibration: a [HestonSLVFDMParams-class] or a
#'   [HestonSLVMCParams-class] object.
#' @param ... further arguments of the pricers, common to every quote (the
#'   grid: `tGrid`, `xGrid`, `vGrid`, ...).
#' @param referenceDate valuation date.
#' @param endDate last date of the calibrations; by default the last maturity
#'   of the quotes.
#' @param lower the smallest mixing factor of the search, in (0, 1).
#' @param tolerance the search stops when the mean of the model prices minus
#'   the quotes is within it.
#' @param maxCalibrations the calibrations allowed, both ends included (at
#'   least 3).
#' @return An object of class "mixingFactorFit": a list with "mixingFactor";
#'   "fit", the quotes with the model's prices ("modelPrice") and their errors
#'   ("error", model minus quote) at that factor; "trials", each factor tried
#'   with the mean error there; "calibrations", their number; "converged",
#'   whether the mean error is within `tolerance`; and "range", the model
#'   prices at `lower` and at 1 (quotes by ends).
#' @seealso [slvRisk()], [HestonSLVFDMModel()]
#' @export
#' @examples
#' process <- HestonProcess(kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5,
#'                          v0 = 0.04)
#' quotes <- data.frame(product = "doubleNoTouch", barrierLo = 95, barrierHi = 105,
#'                      maturityDate = Sys.Date() + 30, price = 0.26)
#' mixingFactorFromQuotes(quotes, 0.2, process,
#'                        HestonSLVFDMParams(xGrid = 41, vGrid = 21,
#'                                           tMaxStepsPerYear = 100),
#'                        tGrid = 50, xGrid = 60, vGrid = 30)
mixingFactorFromQuotes <- function(exoticQuotes, localVol, hestonProcess,
                                   params = HestonSLVFDMParams(), ...,
                                   referenceDate = Sys.Date(), endDate = NULL,
                                   lower = 0.05, tolerance = 1e-5, maxCalibrations = 12) {
    book <- exoticQuoteBook(exoticQuotes)
    checkProcess(hestonProcess)
    model <- calibrationModel(params)
    if (is.null(model)) {
        stop("params must be a HestonSLVFDMParams or a HestonSLVMCParams object: the ",
             "mixing factor is one of the calibrated SLV model", call. = FALSE)
    }
    if (inherits(localVol, "impliedLocalVolSurface")) localVol <- localVol$localVol
    referenceDate <- checkDates(referenceDate, "referenceDate")
    refuseUnlessSingle(referenceDate, "referenceDate", "a single date")
    if (!isNumber(lower) || length(lower) != 1 || !is.finite(lower) || lower <= 0 ||
        lower >= 1) {
        refuseArgument("lower", "a single number in (0, 1)", lower)
    }
    if (!isNumber(tolerance) || length(tolerance) != 1 || !positive(tolerance)) {
        refuseArgument("tolerance", "a single positive number", tolerance)
    }
    checkCount(maxCalibrations, "maxCalibrations", 3)
    common <- list(...)
    if (length(common) && (is.null(names(common)) || any(names(common) == ""))) {
        stop("the arguments in ... must be named", call. = FALSE)
    }
    checkBookColumns(book$terms, book$pricers, c(names(common), "referenceDate"))
    endDate <- riskEndDate(endDate, book$terms, common)
    common$referenceDate <- referenceDate

    trials <- list()
    pricesAt <- function(factor) {
        for (trial in trials) if (trial$factor == factor) return(trial$prices)
        process <- hestonProcess
        process@mixingFactor <- factor
        calibrated <- do.call(model, list(referenceDate, endDate, localVol, process, params))
        data <- list(book = book$terms, pricers = book$pricers, common = common,
                     stopOnError = TRUE, underlyings = NULL, hestonProcess = list(process),
                     leverage = list(asLeverageFunction(calibrated)))
        prices <- vapply(priceBookRows(seq_len(nrow(book$terms)), data, function() NULL),
                         function(r) as.numeric(r$value), numeric(1))
        trials[[length(trials) + 1]] <<- list(factor = factor, prices = prices)
        prices
    }
    meanError <- function(prices) mean(prices - book$quotes)
    ends <- cbind(pricesAt(lower), pricesAt(1))
    errors <- c(meanError(ends[, 1]), meanError(ends[, 2]))
    if (all(abs(errors) > tolerance) && sign(errors[1]) == sign(errors[2])) {
        refuseQuotesOutOfReach(book, exoticQuotes, ends, lower)
    }
    if (all(abs(errors) > tolerance)) {
        # Within the tolerance the error counts as 0, which ends the search;
        # so does the last calibration allowed.
        exhausted <- structure(class = c("searchExhausted", "condition"),
                               list(message = "", call = NULL))
        tryCatch(suppressWarnings(stats::uniroot(function(m) {
            if (length(trials) >= maxCalibrations) signalCondition(exhausted)
            error <- meanError(pricesAt(m))
            if (abs(error) <= tolerance) 0 else error
        }, c(lower, 1), f.lower = errors[1], f.upper = errors[2], tol = 1e-12,
        maxiter = maxCalibrations)), searchExhausted = function(e) NULL)
    }
    # The search ends on a factor it has priced; the best of them is the fit.
    best <- trials[[which.min(vapply(trials, function(t) abs(meanError(t$prices)),
                                     numeric(1)))]]
    root <- best$factor
    fitted <- exoticQuotes
    fitted$modelPrice <- best$prices
    fitted$error <- best$prices - book$quotes
    converged <- abs(meanError(best$prices)) <= tolerance
    if (!converged) {
        warning(sprintf("the mixing factor search stopped after %d calibrations at %s, the quotes missed by %.3g on average",
                        length(trials), format(root), meanError(best$prices)), call. = FALSE)
    }
    structure(list(mixingFactor = root, fit = fitted,
                   trials = data.frame(mixingFactor = vapply(trials, `[[`, numeric(1), "factor"),
                                       meanError = vapply(trials, function(t)
                                           meanError(t$prices), numeric(1))),
                   calibrations = length(trials), converged = converged,
                   range = matrix(ends, ncol = 2,
                                  dimnames = list(NULL, c(format(lower), "1")))),
              class = "mixingFactorFit")
}

# The products that can be quoted and their pricers.
exoticProducts <- c(doubleNoTouch = "hestonSLVDoubleNoTouchBarrierPricer")

# The quotes as a book of terms, each row's pricer and the quoted prices.
exoticQuoteBook <- function(exoticQuotes) {
    if (!is.data.frame(exoticQuotes) || !nrow(exoticQuotes)) {
        stop("exoticQuotes must be a data frame with one quoted option per row", call. = FALSE)
    }
    absent <- setdiff(c("product", "price"), names(exoticQuotes))
    if (length(absent)) {
        stop(sprintf("exoticQuotes needs the columns product and price (missing: %s)",
                     paste(absent, collapse = ", ")), call. = FALSE)
    }
    products <- as.character(exoticQuotes$product)
    unknown <- which(!products %in% names(exoticProducts))
    if (length(unknown)) {
        stop(sprintf("exoticQuotes: unknown product %s (row %d); the products are %s",
                     valueText(products[unknown[1]]), unknown[1],
                     paste0("\"", names(exoticProducts), "\"", collapse = ", ")),
             call. = FALSE)
    }
    quotes <- exoticQuotes$price
    if (!isNumber(quotes) || !all(is.finite(quotes))) {
        refuseArgument("exoticQuotes$price", "finite numbers", quotes, !is.finite(quotes))
    }
    list(terms = exoticQuotes[setdiff(names(exoticQuotes), c("product", "price", "pricer"))],
         pricers = unname(exoticProducts[products]), quotes = as.numeric(quotes))
}

refuseQuotesOutOfReach <- function(book, exoticQuotes, ends, lower) {
    rows <- sprintf("row %d (%s), quoted at %s, from %s (at %s) to %s (at 1)",
                    seq_along(book$quotes), exoticQuotes$product,
                    format(book$quotes, digits = 6), format(ends[, 1], digits = 6),
                    format(lower), format(ends[, 2], digits = 6))
    stop(sprintf("the quotes are out of reach of mixing factors from %s to 1, which price %s",
                 format(lower), paste(rows, collapse = "; ")), call. = FALSE)
}

#' @rdname mixingFactorFromQuotes
#' @param x a "mixingFactorFit".
#' @export
print.mixingFactorFit <- function(x, ...) {
    cat(sprintf("Mixing factor %s from %d quotes, %d calibrations%s\n",
                format(x$mixingFactor, digits = 6), nrow(x$fit), x$calibrations,
                if (x$converged) "" else " (not converged)"))
    print.data.frame(x$fit, ...)
    invisible(x)
}
