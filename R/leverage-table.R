#' The leverage function on a grid of times and spots
#'
#' Evaluates a leverage L(t, s) at every pair of `times` and `spots`: a
#' calibrated SLV model (its first evaluation runs the calibration), an R
#' function of (t, s), a number or a [leverageTable()].
#'
#' @param model a calibrated model ([HestonSLVFDMModel()],
#'   [HestonSLVMCModel()]) or anything else [asLeverageFunction()] accepts.
#' @param times year fractions from the model's reference date.
#' @param spots spot levels.
#' @return A `length(times)` by `length(spots)` matrix of L(t, s), rows named
#'   by the times and columns by the spots. A model gives `NaN` where QuantLib
#'   refuses (a negative time).
#' @seealso [leverageTable()] to keep the values as a portable leverage.
#' @export
#' @examples
#' leverageSurface(function(t, s) 1 + 0.1 * t * log(s / 100)^2,
#'                 times = c(0.25, 0.5, 1), spots = c(80, 100, 120))
leverageSurface <- function(model, times, spots) {
    leverage <- asLeverageFunction(model)
    for (axis in list(list("times", times), list("spots", spots))) {
        if (!is.numeric(axis[[2]]) || !length(axis[[2]]) || !all(is.finite(axis[[2]]))) {
            stop(sprintf("%s must be finite numbers", axis[[1]]), call. = FALSE)
        }
    }
    values <- if (inherits(leverage, "modelLeverage")) {
        leverage(rep(times, length(spots)), rep(spots, each = length(times)))
    } else {
        # One call per point: a function of (t, s) may take scalars only.
        vapply(spots, function(s)
            vapply(times, function(t) as.numeric(leverage(t, s)), numeric(1)),
            numeric(length(times)))
    }
    matrix(values, length(times), length(spots),
           dimnames = list(as.character(times), as.character(spots)))
}

#' A tabulated, portable leverage function
#'
#' A leverage function L(t, s) kept as plain R data: its values on a grid of
#' times and spots, interpolated bilinearly between the nodes and flat outside
#' the grid, as [localVolFromGrid()] does. Unlike a calibrated model, which
#' lives behind an external pointer in one R session, a table can be sent to
#' other R processes (see [priceBook()]), saved with [saveRDS()] and read in a
#' later session. Every pricer and [asLeverageFunction()] accepts it.
#'
#' Called with a model or a function (`x`) and the grid, `leverageTable()`
#' tabulates it with [leverageSurface()]; called with `values`, it takes them
#' as they are. A table made from a calibrated model, or from its leverage,
#' keeps the reference date and the Heston process the model was calibrated
#' with (in its element `market`), and the pricers check them as they check
#' the model's. Choose the grid to cover the times up to the last maturity to
#' be priced and the spots the pricers' grids reach (several standard
#' deviations around the spot): beyond the last time and the outer spots the
#' table is flat, as the calibrated models are beyond their own grids. At the
#' nodes the table returns the tabulated values exactly.
#'
#' @param x a calibrated model, an R function of (t, s) or a number; or
#'   `NULL` when `values` are given.
#' @param times increasing year fractions from the reference date.
#' @param spots increasing spot levels.
#' @param values positive leverage values, `length(times)` rows by
#'   `length(spots)` columns (only without `x`).
#' @return An object of class "leverageTable": a list of `times`, `spots` and
#'   `values`, and `market` (`NULL` unless made from a calibrated model): a
#'   list of `referenceDate`, `process` (the spot, v0, kappa, theta, sigma,
#'   rho and mixingFactor of the Heston process) and `model` (a
#'   description).
#' @seealso [asLeverageFunction()] for the interpolating function of (t, s).
#' @export
#' @examples
#' table <- leverageTable(function(t, s) 1 + 0.2 * log(s / 100)^2,
#'                        times = c(0, 0.5, 1), spots = seq(60, 160, by = 10))
#' table
#' lev <- asLeverageFunction(table)
#' lev(0.75, 105)
#' file <- tempfile(fileext = ".rds")
#' saveRDS(table, file)
#' identical(asLeverageFunction(readRDS(file))(0.75, 105), lev(0.75, 105))
leverageTable <- function(x = NULL, times, spots, values = leverageSurface(x, times, spots)) {
    if (is.null(x) == missing(values)) {
        stop("give either a leverage to tabulate (x) or its values, not both",
             call. = FALSE)
    }
    market <- if (!is.null(x)) attr(asLeverageFunction(x), "skarvelMarket")
    table <- structure(c(list(times = as.numeric(times), spots = as.numeric(spots),
                              values = unname(as.matrix(values))),
                         if (!is.null(market)) list(market = market)),
                       class = "leverageTable")
    leverageTableFunction(table)
    table
}

#' @export
print.leverageTable <- function(x, ...) {
    range <- function(v) if (length(v) == 1) format(v) else
        sprintf("%s to %s", format(v[1]), format(v[length(v)]))
    cat(sprintf("leverageTable: %d times (%s) x %d spots (%s)\n",
                length(x$times), range(x$times), length(x$spots), range(x$spots)))
    cat(sprintf("  leverage from %s to %s\n", format(min(x$values)),
                format(max(x$values))))
    if (!is.null(x$market)) {
        cat(sprintf("  tabulated from the %s\n  %s\n", x$market$model,
                    describeMarket(x$market)))
    }
    invisible(x)
}
