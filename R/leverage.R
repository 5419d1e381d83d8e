#' A leverage function from a function, a number or a calibrated model
#'
#' Turns what a pricer accepts as its leverage into the R function of
#' (t, s) that the library calls: a function is returned as it is, a single
#' number becomes a constant leverage, a [leverageTable()] its interpolating
#' function, a calibrated SLV model of this package ([HestonSLVFDMModel()],
#' [HestonSLVMCModel()], or an instance made directly from the module) its
#' leverage, vectorised in t and s, and any other object with a
#' `leverageFunction` method that method. The functions made from a number, a
#' table or a calibrated model carry what they stand for, and the pricers
#' read it natively, without calling R: the same numbers, many times faster.
#'
#' A model is calibrated here, if it is not yet, so that the check of its
#' calibration (see [HestonSLVFDMModel()]) runs in R before a pricer reads it
#' natively; a calibration that failed is an R error naming its cause. The
#' leverage of a model made by [HestonSLVFDMModel()] or [HestonSLVMCModel()],
#' and of a [leverageTable()] made from one, knows the reference date and the
#' Heston process it was calibrated with: it reproduces its local volatility
#' only with them, and the named pricers ([hestonSLVOptionPricer()], the
#' barrier, double no-touch and forward-start pricers, [priceBook()]) refuse
#' it on another `referenceDate`, or with a `hestonProcess` whose spot, v0,
#' kappa, theta, sigma, rho or mixingFactor differ from the calibration's (the
#' rate functions are not compared), with an error naming what differs. It
#' prints what it is.
#'
#' @param x an R function of (time, spot), a single number, a
#'   [leverageTable()], a calibrated model, or an object with a
#'   `leverageFunction(t, s)` method.
#' @param allowOtherMarket `TRUE` gives the leverage of a model or of a table
#'   made from one without its market, to price with another reference date
#'   or Heston process on purpose (a sensitivity to one of them).
#' @param ... ignored.
#' @return An R function of (time, spot).
#' @export
#' @examples
#' asLeverageFunction(1)(0.5, 100)
#' model <- new.env()
#' model$leverageFunction <- function(t, s) 1 + 0.1 * t
#' asLeverageFunction(model)(0.5, 100)
asLeverageFunction <- function(x, allowOtherMarket = FALSE, ...) {
    UseMethod("asLeverageFunction")
}

#' @rdname asLeverageFunction
#' @export
asLeverageFunction.default <- function(x, allowOtherMarket = FALSE, ...) {
    if (is.function(x)) {
        return(withMarketChecked(x, allowOtherMarket))
    }
    if (is.numeric(x) && length(x) == 1 && is.finite(x)) {
        return(constantSurface(x))
    }
    model <- modelOf(x)
    if (!is.null(model)) {
        return(asLeverageFunction(model, allowOtherMarket))
    }
    if (is.environment(x) || is.list(x)) {
        method <- tryCatch(x$leverageFunction, error = function(e) NULL)
        if (is.function(method)) {
            return(method)
        }
    }
    stop("the leverage must be a function of (t, s), a single number, a ",
         "leverageTable or a calibrated model with a leverageFunction method", call. = FALSE)
}

#' @rdname asLeverageFunction
#' @export
asLeverageFunction.leverageTable <- function(x, allowOtherMarket = FALSE, ...) {
    withMarketChecked(structure(leverageTableFunction(x), skarvelMarket = x$market),
                      allowOtherMarket)
}

# The interpolating function of a table; it checks the grid and the values.
leverageTableFunction <- function(table) {
    gridInterpolation(table$times, table$spots, table$values, "values")
}

#' @rdname asLeverageFunction
#' @export
asLeverageFunction.calibratedSLVModel <- function(x, allowOtherMarket = FALSE, ...) {
    calibrationOf(x)
    withMarketChecked(x$leverageFunction, allowOtherMarket)
}

#' @rdname asLeverageFunction
#' @export
asLeverageFunction.HestonLocalVolSurface <- function(x, allowOtherMarket = FALSE, ...) {
    stop("a HestonLocalVolSurface is a local volatility, not a leverage: give it as the ",
         "localVol of HestonSLVFDMModel() or HestonSLVMCModel()", call. = FALSE)
}

# A surface of (t, s) with one value everywhere.
constantSurface <- function(value) {
    value <- as.numeric(value)
    withSkarvelData(function(t, s) value, "constantSurface", value = value)
}

# Leverages and local volatilities: a number must be finite and positive (a
# leverage of -1 or 0 prices as a wrong, not as an absurd, number); functions,
# tables and models are turned into functions of (t, s), whose non-finite
# values the library refuses where they are called.
checkSurface <- function(x, name, what = "leverage") {
    if (isNumber(x) && length(x) == 1 && !(is.finite(x) && x > 0)) {
        stop(sprintf("%s must be positive: a %s of %s is not one", name, what, valueText(x)),
             call. = FALSE)
    }
    if (isNumber(x) && length(x) == 1 && x > maxConstantSurface) {
        stop(sprintf("%s must be at most %s: a %s of %s is not one (volatilities are fractions, 0.2 for 20%%)",
                     name, format(maxConstantSurface), what, valueText(x)), call. = FALSE)
    }
    asLeverageFunction(x)
}

# A constant leverage or local volatility above 5 (500%) is a percent or a
# slip: a leverage of 1e10 prices as NaN.
maxConstantSurface <- 5

# The local volatility a calibrated model takes: a HestonLocalVolSurface as
# its local volatility, read natively; anything else as a leverage is checked
# and taken (a positive number as a constant surface).
asLocalVolFunction <- function(x) {
    surface <- modelOf(x)
    if (inherits(surface, "HestonLocalVolSurface")) {
        return(surface$localVol)
    }
    checkSurface(x, "localVol", "local volatility")
}
