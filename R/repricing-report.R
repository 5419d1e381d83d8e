#' How well a model reprices implied volatility quotes
#'
#' Prices every quote's European option with the package's finite-difference
#' vanilla pricer ([hestonSLVOptionPricer()]) under the model, inverts each
#' price into a Black implied volatility and reports its error against the
#' quote in vol points (1 vol point is 0.01 in volatility).
#'
#' A local volatility is priced under pure local volatility: a Heston process
#' with v0 = theta = 1, a vol of variance of 1e-3 and no correlation, whose
#' leverage is the local volatility, so that the spot's volatility is the
#' local volatility itself (on a flat surface this prices within 2e-5 in
#' implied volatility at 100 time steps a year and 400 spots). A calibrated
#' SLV model is priced with its own Heston process and its leverage.
#'
#' Each quote prices the option of its "optionType", or else the
#' out-of-the-money one: the put below the forward, the call at or above it.
#'
#' A Fokker-Planck model whose settings keep its density ([keepDensity()])
#' prices the quotes at the dates it kept from that density instead, each
#' option one sum against the density of the spot (`method = "density"`, the
#' default): the model's own density by default, which prices as the
#' finite-difference pricer does, or the calibration's; see
#' [keepDensity()] and `bench/density-repricing.R` for their cost and their
#' agreement with the finite-difference pricer on the same model. The quotes
#' it cannot price (a maturity it did not keep, a strike outside the
#' density's spot grid, a price without an implied volatility) are priced by
#' finite differences, which `method = "finiteDifference"` uses for every
#' quote; column "pricedBy" says which priced each row.
#'
#' The finite-difference pricings run over the current `future` plan, as
#' [priceBook()] runs its rows, when the local volatility or leverage can be
#' sent to other R processes: a function, such as the local volatility of
#' [localVolFromImpliedVols()], or a calibrated model, sent as its calibrated
#' leverage grid (the same numbers on every plan); a
#' [HestonLocalVolSurface()]'s are made in this session. The report signals its progress through the progressr package,
#' one step per quote: under `progressr::with_progress()`, or with a global
#' handler (`progressr::handlers(global = TRUE)`), a long report shows a
#' progress bar.
#'
#' @param model a surface made by [localVolFromImpliedVols()]; a calibrated
#'   model made by [HestonSLVFDMModel()] or [HestonSLVMCModel()]; a
#'   [HestonLocalVolSurface()]; or a local volatility function of (t, s),
#'   with `referenceDate` and `hestonProcess` for its market.
#' @param quotes the quotes: a data frame as [impliedVolQuotes()] makes;
#'   by default the quotes of a surface, or of the Andreasen-Huge local
#'   volatility that a model was calibrated to, less those maturing after
#'   the model's end date (a message gives their number).
#' @param referenceDate,hestonProcess valuation date, and the spot and rate
#'   curves (a [HestonProcess-class]), for a local volatility function; the
#'   other models know theirs.
#' @param tGridPerYear time steps a year of each pricing (at least 50 per
#'   option).
#' @param xGrid,vGrid spot and variance grid points; `vGrid` defaults to 5
#'   under pure local volatility and 100 under an SLV model.
#' @param method "density" (from the density a model keeps, where it can) or
#'   "finiteDifference" (every quote by the finite-difference pricer).
#' @param dampingSteps,fdmScheme as for [hestonSLVOptionPricer()]; two
#'   implicit damping steps by default, which keep the short out-of-the-money
#'   options of an SLV model from oscillating into prices without an implied
#'   volatility.
#' @details The defaults were chosen by measurement (`bench/local-vol-repricing.R`):
#'   on a steep index-like surface of 1 week to 1 year, SLV at a mixing factor
#'   of 0.5 repriced at 100 steps a year, 50 variance points and no damping
#'   misses some short out-of-the-money calls altogether (no implied
#'   volatility) and the two-month quotes by 0.23 vol points on average; at
#'   300 steps a year, 100 variance points and 2 damping steps every quote
#'   has a volatility and the two-month mean error is 0.07 vol points.
#'
#'   A long deep out-of-the-money put missed under an Andreasen-Huge local
#'   volatility calibrated to calls (the default "calibrationType" of
#'   [localVolFromImpliedVols()]) is the local volatility's error, not the
#'   grid's: on the index surface of `bench/index-surface.R` the 2-year put
#'   at 50% of the spot is missed by 0.33 vol points at 200 to 800 steps a
#'   year and 400 to 1,600 spots alike, and by an independent Crank-Nicolson
#'   solve on a spot range of 6 log units either side; with
#'   `calibrationType = "Put"` every quote of that surface, 1 week to 5 years,
#'   is repriced within 0.05 (`bench/deep-otm-local-vol.R`). An SLV model
#'   calibrated to the local volatility inherits its error.
#' @return A data frame of class "repricingReport", one row per quote:
#'   "maturity", "strike", "optionType" (the option priced), "impliedVol"
#'   (the quote), "modelVol" (the model's implied volatility, `NaN` where the
#'   price has none), "error" (modelVol - impliedVol, in vol points) and
#'   "pricedBy" ("density" or "finite differences"). A quote whose pricing
#'   fails (QuantLib's "could not converge", say) does not stop the report:
#'   its modelVol is `NaN`, a column "failure" holds its message (`NA` for the
#'   others) and one warning gives the count.
#'   `summary()` gives, by maturity, the number of quotes, of model prices
#'   without an implied volatility ("withoutVol", left out of the errors),
#'   the mean and maximum absolute error and the strike of the worst;
#'   `plot()` the errors across the strikes, one line per maturity.
#' @seealso [localVolFromImpliedVols()], [HestonSLVFDMModel()]
#' @export
#' @examples
#' today <- Sys.Date()
#' quotes <- impliedVolQuotes(today + c(30, 30, 30, 91, 91, 91),
#'                            c(90, 100, 110, 85, 100, 115),
#'                            c(0.23, 0.20, 0.19, 0.24, 0.205, 0.19))
#' surface <- localVolFromImpliedVols(today, quotes, spot = 100)
#' report <- repricingReport(surface, tGridPerYear = 50, xGrid = 100)
#' report
#' summary(report)
#' plot(report)
repricingReport <- function(model, quotes = NULL, referenceDate = NULL,
                            hestonProcess = NULL, tGridPerYear = 200, xGrid = 400,
                            vGrid = NULL, dampingSteps = 2,
                            fdmScheme = "ModifiedCraigSneyd",
                            method = c("density", "finiteDifference")) {
    method <- match.arg(method)
    pricing <- pricingOf(model, referenceDate, hestonProcess)
    ownQuotes <- is.null(quotes)
    if (ownQuotes) quotes <- pricing$quotes
    if (is.null(quotes)) {
        stop("give the quotes to reprice: this model has none of its own", call. = FALSE)
    }
    quotes <- quotesArgument(quotes, NULL, NULL, pricing$referenceDate)
    if (ownQuotes) quotes <- quotesWithinHorizon(quotes, pricing$endDate)
    if (is.null(vGrid)) vGrid <- if (pricing$pureLocalVol) 5 else 100
    if (!is.numeric(tGridPerYear) || length(tGridPerYear) != 1 || !positive(tGridPerYear)) {
        stop("tGridPerYear must be a positive number", call. = FALSE)
    }
    process <- pricing$hestonProcess
    t <- yearFraction(pricing$referenceDate, quotes$maturity)
    forwards <- process@spot * exp(vapply(t, function(u)
        (process@r(u) - process@q(u)) * u, numeric(1)))
    optionType <- ifelse(is.na(quotes$optionType),
                         ifelse(quotes$strike < forwards, "PUT", "CALL"), quotes$optionType)
    modelVol <- if (method == "density") densityVols(model, quotes, optionType) else
        rep(NA_real_, nrow(quotes))
    pricedBy <- ifelse(is.finite(modelVol), "density", "finite differences")
    if (any(is.finite(modelVol))) {
        progressr::progressor(steps = sum(is.finite(modelVol)))(amount = sum(is.finite(modelVol)))
    }
    rows <- which(!is.finite(modelVol))
    failure <- rep(NA_character_, nrow(quotes))
    priced <- finiteDifferenceVols(
        pricing, quotes[rows, , drop = FALSE], optionType[rows],
        list(tGridPerYear = tGridPerYear, xGrid = xGrid, vGrid = vGrid,
             dampingSteps = dampingSteps, fdmScheme = fdmScheme))
    modelVol[rows] <- priced$vol
    failure[rows] <- priced$failure
    report <- data.frame(maturity = quotes$maturity, strike = quotes$strike,
                         optionType = optionType, impliedVol = quotes$impliedVol,
                         modelVol = modelVol,
                         error = 100 * (modelVol - quotes$impliedVol),
                         pricedBy = pricedBy, stringsAsFactors = FALSE)
    failed <- which(!is.na(failure))
    if (length(failed)) {
        report$failure <- failure
        warning(sprintf("%d of %d quotes could not be priced%s; their modelVol is NaN and their errors in \"failure\"",
                        length(failed), nrow(quotes), rowsText(failed, nrow(quotes))),
                call. = FALSE)
    }
    structure(report, model = pricing$description, class = c("repricingReport", "data.frame"))
}

# The model's own quotes up to its end date (none for NULL): beyond it the
# leverage is only held at its last calibrated value.
quotesWithinHorizon <- function(quotes, endDate) {
    beyond <- if (is.null(endDate)) logical(nrow(quotes)) else quotes$maturity > endDate
    if (any(beyond)) {
        message(sprintf("%d of %d quotes mature after the model's end date %s and are left out",
                        sum(beyond), nrow(quotes), format(endDate)))
        if (all(beyond)) {
            stop(sprintf("every quote matures after the model's end date %s", format(endDate)),
                 call. = FALSE)
        }
        quotes <- quotes[!beyond, , drop = FALSE]
        rownames(quotes) <- NULL
    }
    quotes
}

# Short maturities need steps of their own: the payoff's kink dominates them.
minTimeSteps <- 50

# The pure local volatility process: the spot's volatility is the leverage.
pureLocalVolProcess <- function(spot, r, q) {
    HestonProcess(spot = spot, r = r, q = q, kappa = 1, theta = 1, sigma = 1e-3, rho = 0,
                  v0 = 1)
}

# How to price under `model`: list(referenceDate, hestonProcess, leverage,
# pureLocalVol, quotes (NULL if it has none), description).
pricingOf <- function(model, referenceDate, hestonProcess) {
    if (inherits(model, "impliedLocalVolSurface")) {
        return(list(referenceDate = model$referenceDate,
                    hestonProcess = pureLocalVolProcess(model$spot, model$r, model$q),
                    leverage = model$localVol, pureLocalVol = TRUE, quotes = model$quotes,
                    description = sprintf("pure local volatility (%s)",
                                          sub("LocalVolSurface$", "", class(model)[1]))))
    }
    object <- modelOf(model)
    if (!is.null(object) && hasInputs(object)) {
        inputs <- object[["inputs"]]
        process <- inputs$hestonProcess
        if (inputs$class == "HestonLocalVolSurface") {
            return(list(referenceDate = inputs$referenceDate,
                        hestonProcess = pureLocalVolProcess(process@spot, process@r, process@q),
                        leverage = object$localVol, pureLocalVol = TRUE, quotes = NULL,
                        description = "pure local volatility (HestonLocalVolSurface)"))
        }
        calibrationOf(object)
        data <- attr(userLocalVol(inputs$localVol), "skarvelData")
        mixing <- if (.hasSlot(process, "mixingFactor")) process@mixingFactor else 1
        return(list(referenceDate = inputs$referenceDate, hestonProcess = process,
                    leverage = portableModelLeverage(object), pureLocalVol = FALSE,
                    quotes = data$quotes, endDate = inputs$endDate,
                    description = sprintf("%s, mixing factor %s", inputs$class,
                                          format(mixing))))
    }
    if (is.function(model)) {
        if (is.null(referenceDate) || !methods::is(hestonProcess, "HestonProcess")) {
            stop("a local volatility function needs referenceDate and hestonProcess ",
                 "(a HestonProcess for its spot and rates)", call. = FALSE)
        }
        return(list(referenceDate = checkDates(referenceDate, "referenceDate"),
                    hestonProcess = pureLocalVolProcess(hestonProcess@spot, hestonProcess@r,
                                                        hestonProcess@q),
                    leverage = model, pureLocalVol = TRUE,
                    quotes = attr(model, "skarvelData")$quotes,
                    description = "pure local volatility (a function)"))
    }
    stop("model must be a surface from localVolFromImpliedVols(), a model from ",
         "HestonSLVFDMModel(), HestonSLVMCModel() or HestonLocalVolSurface(), or a ",
         "local volatility function", call. = FALSE)
}

#' @rdname repricingReport
#' @param x,object a "repricingReport".
#' @param digits significant digits that `print` of the summary shows.
#' @param ... `print`: passed to the data frame's print method; `plot`:
#'   graphical parameters for [graphics::plot()] (other than `main`, `xlab`
#'   and `ylab`); `summary`: ignored.
#' @export
print.repricingReport <- function(x, ...) {
    cat(sprintf("Repricing of %d quotes under %s; errors in vol points\n", nrow(x),
                attr(x, "model")))
    print.data.frame(x, ...)
    invisible(x)
}

#' @rdname repricingReport
#' @export
summary.repricingReport <- function(object, ...) {
    absolute <- abs(object$error)
    byMaturity <- split(seq_len(nrow(object)), object$maturity)
    rows <- lapply(byMaturity, function(i) {
        a <- absolute[i]
        priced <- !is.na(a)
        worst <- if (any(priced)) object$strike[i[priced][which.max(a[priced])]] else NA
        data.frame(maturity = object$maturity[i[1]], quotes = length(i),
                   withoutVol = sum(!priced),
                   meanAbsError = if (any(priced)) mean(a[priced]) else NA,
                   maxAbsError = if (any(priced)) max(a[priced]) else NA,
                   worstStrike = worst)
    })
    result <- do.call(rbind, rows)
    rownames(result) <- NULL
    priced <- absolute[!is.na(absolute)]
    structure(result, model = attr(object, "model"),
              overall = c(mean = if (length(priced)) mean(priced) else NA,
                          max = if (length(priced)) max(priced) else NA,
                          withoutVol = sum(is.na(absolute))),
              class = c("summary.repricingReport", "data.frame"))
}

#' @rdname repricingReport
#' @export
print.summary.repricingReport <- function(x, digits = 3, ...) {
    overall <- attr(x, "overall")
    cat(sprintf("Repricing under %s: absolute errors in vol points, mean %.3g, max %.3g\n",
                attr(x, "model"), overall[["mean"]], overall[["max"]]))
    if (overall[["withoutVol"]] > 0) {
        cat(sprintf("  %d model prices have no implied volatility (left out of the errors)\n",
                    as.integer(overall[["withoutVol"]])))
    }
    print.data.frame(x, digits = digits, ...)
    invisible(x)
}

#' @rdname repricingReport
#' @export
plot.repricingReport <- function(x, ...) {
    maturities <- sort(unique(x$maturity))
    colours <- grDevices::hcl.colors(length(maturities), "Dark 3")
    graphics::plot(range(x$strike), range(c(0, x$error), na.rm = TRUE), type = "n",
                   xlab = "strike", ylab = "error (vol points)",
                   main = sprintf("Repricing error under %s", attr(x, "model")), ...)
    graphics::abline(h = 0, col = "grey")
    for (i in seq_along(maturities)) {
        here <- x$maturity == maturities[i]
        graphics::lines(x$strike[here], x$error[here], type = "b", pch = 19,
                        col = colours[i])
    }
    graphics::legend("topright", legend = format(maturities), col = colours, lty = 1,
                     pch = 19, bty = "n", cex = 0.8)
    invisible(x)
}
