#' A leverage function from a function, a number or a calibrated model
#'
#' Turns what a pricer accepts as its leverage into the R function of
#' (t, s) that the library calls: a function is returned as it is, a single
#' number becomes a constant leverage, a [leverageTable()] its interpolating
#' function, and an object with a
#' `leverageFunction` method (a calibrated SLV model of this package) gives
#' that method, bound once. The functions made from a number, a table or a
#' calibrated model of this package carry what they stand for, and the pricers
#' read it natively, without calling R: the same numbers, many times faster.
#' A calibrated model is calibrated here, if it is not yet, so that the check
#' of its calibration (see [HestonSLVFDMModel()]) runs in R before a pricer
#' reads it natively. A bound method costs about 1.25 us a call against
#' about 8 us for `model$leverageFunction(t, s)`, which looks the method up on
#' every call; a pricer calls its leverage some ten thousand times.
#'
#' @param x an R function of (time, spot), a single number, a
#'   [leverageTable()], or an object with a `leverageFunction(t, s)` method.
#' @return An R function of (time, spot).
#' @export
#' @examples
#' asLeverageFunction(1)(0.5, 100)
#' model <- new.env()
#' model$leverageFunction <- function(t, s) 1 + 0.1 * t
#' asLeverageFunction(model)(0.5, 100)
asLeverageFunction <- function(x) {
    if (is.function(x)) {
        return(x)
    }
    if (is.numeric(x) && length(x) == 1 && is.finite(x)) {
        return(constantSurface(x))
    }
    if (inherits(x, "leverageTable")) {
        return(leverageTableFunction(x))
    }
    if (is.environment(x) || is.list(x)) {
        method <- tryCatch(x$leverageFunction, error = function(e) NULL)
        if (is.function(method)) {
            if (isCalibratedModel(x)) {
                calibrateBeforeNativeUse(x)
                method <- withSkarvelData(x$leverageFunction, "calibratedModel",
                                          model = x$.pointer)
            }
            return(method)
        }
    }
    stop("the leverage must be a function of (t, s), a single number, a ",
         "leverageTable or a calibrated model with a leverageFunction method", call. = FALSE)
}

# A surface of (t, s) with one value everywhere.
constantSurface <- function(value) {
    value <- as.numeric(value)
    withSkarvelData(function(t, s) value, "constantSurface", value = value)
}

isCalibratedModel <- function(x) {
    methods::is(x, "Rcpp_HestonSLVFDMModel") || methods::is(x, "Rcpp_HestonSLVMCModel")
}

# The local volatility a calibrated model takes: a HestonLocalVolSurface as
# its bound localVol method marked as the instance's; anything else as a
# leverage is checked and taken (a positive number as a constant surface).
asLocalVolFunction <- function(x) {
    if (methods::is(x, "Rcpp_HestonLocalVolSurface")) {
        return(withSkarvelData(x$localVol, "hestonLocalVolSurface", model = x$.pointer))
    }
    checkSurface(x, "localVol", "local volatility")
}
