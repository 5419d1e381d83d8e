#' A local volatility function from a grid of values
#'
#' Builds the R function sigma(t, s) that the calibrated SLV models take, from
#' local volatilities tabulated on a grid of times and spots. Between the
#' nodes the function interpolates bilinearly in (t, s); outside the grid it is
#' flat: it takes the value at the nearest edge of the grid, in each
#' direction. At a node it returns the tabulated value exactly.
#'
#' @param times increasing year fractions from the reference date
#'   (Actual/365 Fixed): the rows of `vols`.
#' @param spots increasing spot levels: the columns of `vols`.
#' @param vols matrix of positive local volatilities, `length(times)` rows by
#'   `length(spots)` columns.
#' @return A function of (t, s), vectorised over both (recycled to a common
#'   length). It carries its table, so that the models and pricers read the
#'   table natively, without calling R, and it can be saved and sent to other
#'   R processes.
#' @seealso [yearFraction()] to turn dates into times.
#' @export
#' @examples
#' times <- c(0.25, 0.5, 1)
#' spots <- c(80, 100, 120)
#' vols <- rbind(c(0.25, 0.20, 0.18), c(0.24, 0.20, 0.19), c(0.23, 0.21, 0.20))
#' sigma <- localVolFromGrid(times, spots, vols)
#' sigma(0.5, 100)
#' sigma(0.75, c(90, 110, 200))
localVolFromGrid <- function(times, spots, vols) {
    gridInterpolation(times, spots, vols, "vols")
}

# The bilinear interpolation of `values` (times by spots) on the grid, flat
# outside it, as a function of (t, s); `name` names the values in errors.
gridInterpolation <- function(times, spots, values, name) {
    increasing <- function(x) is.numeric(x) && length(x) >= 1 && all(is.finite(x)) &&
        all(diff(x) > 0)
    if (!increasing(times)) stop("times must be finite and increasing", call. = FALSE)
    if (!increasing(spots)) stop("spots must be finite and increasing", call. = FALSE)
    values <- as.matrix(values)
    if (!identical(dim(values), c(length(times), length(spots)))) {
        stop(sprintf("%s must be a %d x %d matrix (times by spots), not %s", name,
                     length(times), length(spots), paste(dim(values), collapse = " x ")),
             call. = FALSE)
    }
    if (!is.numeric(values) || !all(is.finite(values)) || any(values <= 0)) {
        stop(sprintf("%s must be positive finite numbers", name), call. = FALSE)
    }
    # A single node in a direction is a constant in it: doubling the node lets
    # the one bilinear formula serve.
    if (length(times) == 1) { times <- times + 0:1; values <- rbind(values, values) }
    if (length(spots) == 1) { spots <- spots + 0:1; values <- cbind(values, values) }
    # The library's grid surface gives the values, as the models and pricers
    # read the table.
    grid <- list(times = as.numeric(times), spots = as.numeric(spots),
                 values = matrix(as.numeric(values), nrow(values), ncol(values)))
    withSkarvelData(function(t, s) .Call("Skarvel_gridSurfaceValues", grid, t, s,
                                         PACKAGE = "Skarvel"),
                    "gridSurface", times = grid$times, spots = grid$spots, values = grid$values)
}
