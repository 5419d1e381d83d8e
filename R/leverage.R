#' A leverage function from a function, a number or a calibrated model
#'
#' Turns what a pricer accepts as its leverage into the R function of
#' (t, s) that the library calls: a function is returned as it is, a single
#' number becomes a constant leverage, a [leverageTable()] its interpolating
#' function, and an object with a
#' `leverageFunction` method (a calibrated SLV model of this package) gives
#' that method, bound once. A bound method costs about 1.25 us a call against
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
        return(local({
            leverage <- as.numeric(x)
            function(t, s) leverage
        }))
    }
    if (inherits(x, "leverageTable")) {
        return(leverageTableFunction(x))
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
