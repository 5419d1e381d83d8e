#' Pictures of leverage and local volatility surfaces
#'
#' Draws a surface of (time, spot) with base graphics: a perspective view
#' ([graphics::persp()], the default) or a filled contour map
#' ([graphics::filled.contour()]). `plotLeverage()` draws the leverage
#' L(t, s) of a calibrated model ([HestonSLVFDMModel()], [HestonSLVMCModel()]),
#' of a [leverageTable()] or of an R function of (t, s), evaluated by
#' [leverageSurface()]; `plot()` on a leverage table draws it on its own grid.
#' `plotLocalVol()` draws a local volatility: a [HestonLocalVolSurface()], the
#' result of [localVolFromImpliedVols()] (a spline Dupire surface on its
#' table's grid by default, an Andreasen-Huge one on 50 times to its last
#' maturity by 51 spots over its quoted strikes and a quarter of their
#' log-range beyond) or
#' an R function of (t, s). The smiles and local volatility slices of
#' [localVolFromImpliedVols()] are drawn by its own `plot` method.
#'
#' Plotting a model that is not calibrated yet calibrates it. Times are year
#' fractions from the reference date, drawn in years.
#'
#' @param model what [leverageSurface()] accepts: a calibrated model, a
#'   [leverageTable()], an R function of (t, s) or a number.
#' @param surface a local volatility: an object with a `localVol(t, s)`
#'   method (a [HestonLocalVolSurface()]), a "DupireLocalVolSurface" from
#'   [localVolFromImpliedVols()] or an R function of (t, s).
#' @param x a "leverageTable".
#' @param times,spots increasing times (years) and spot levels of the picture,
#'   at least two of each. `plotLocalVol()` takes those of the table of a
#'   "DupireLocalVolSurface" when they are left out.
#' @param type "persp" for a perspective view, "contour" for a filled contour
#'   map.
#' @param main title of the picture.
#' @param ... graphical parameters for [graphics::persp()] or
#'   [graphics::filled.contour()], such as `theta` and `phi` (the viewing
#'   angles) or `color.palette`.
#' @return The matrix of values drawn (times by spots), invisibly.
#' @export
#' @examples
#' lev <- function(t, s) 1 + 0.3 * log(s / 100)^2 - 0.05 * t
#' plotLeverage(lev, times = seq(0.05, 1, length.out = 20),
#'              spots = seq(70, 140, length.out = 30))
#' table <- leverageTable(lev, times = seq(0, 1, by = 0.1),
#'                        spots = seq(70, 140, by = 5))
#' plot(table, type = "contour")
#' plotLocalVol(function(t, s) 0.2 + 0.1 * log(100 / s) / sqrt(t + 0.1),
#'              times = seq(0.05, 1, length.out = 20),
#'              spots = seq(70, 140, length.out = 30))
plotLeverage <- function(model, times, spots, type = c("persp", "contour"),
                         main = "Leverage L(t, s)", ...) {
    drawSurface(times, spots, leverageSurface(model, times, spots), match.arg(type),
                "leverage", main, ...)
}

#' @rdname plotLeverage
#' @export
plot.leverageTable <- function(x, times = x$times, spots = x$spots,
                               type = c("persp", "contour"),
                               main = "Leverage table L(t, s)", ...) {
    plotLeverage(x, times, spots, type, main, ...)
}

#' @rdname plotLeverage
#' @export
plotLocalVol <- function(surface, times = NULL, spots = NULL,
                         type = c("persp", "contour"),
                         main = "Local volatility sigma(t, s)", ...) {
    if (inherits(surface, "DupireLocalVolSurface")) {
        if (is.null(times)) times <- surface$times
        if (is.null(spots)) spots <- surface$spots
    }
    if (inherits(surface, "AndreasenHugeLocalVolSurface")) {
        last <- yearFraction(surface$referenceDate, max(surface$maturities))
        if (is.null(times)) times <- seq(last / 50, last, length.out = 50)
        if (is.null(spots)) spots <- exp(seq(log(min(defaultTableSpots(surface$strikes))),
                                             log(max(defaultTableSpots(surface$strikes))),
                                             length.out = 51))
    }
    if (is.null(times) || is.null(spots)) {
        stop("give the times and spots of the picture", call. = FALSE)
    }
    localVol <- if (is.function(surface)) surface else surface$localVol
    if (!is.function(localVol)) {
        stop("surface must be a function of (t, s) or have a localVol(t, s) method",
             call. = FALSE)
    }
    # leverageSurface() evaluates any function of (t, s) point by point.
    drawSurface(times, spots, leverageSurface(localVol, times, spots), match.arg(type),
                "local volatility", main, ...)
}

drawSurface <- function(times, spots, values, type, zlab, main, ...) {
    if (length(times) < 2 || length(spots) < 2 || any(diff(times) <= 0) ||
        any(diff(spots) <= 0)) {
        stop("times and spots must be increasing, at least two of each", call. = FALSE)
    }
    values <- unname(values)
    if (!any(is.finite(values))) {
        stop("the surface has no finite value on this grid", call. = FALSE)
    }
    axes <- list(x = times, y = spots, z = values, xlab = "time (years)", ylab = "spot",
                 main = main)
    if (type == "persp") {
        # The spot axis runs across the picture, time towards the viewer; a
        # fine grid is shaded without its mesh lines, which would blacken it.
        settings <- list(zlab = zlab, theta = 125, phi = 25, expand = 0.75,
                         col = "lightsteelblue", shade = 0.4, nticks = 4,
                         ticktype = "detailed",
                         border = if (max(dim(values)) > 40) NA else "grey30")
        extra <- list(...)
        settings[names(extra)] <- extra
        do.call(graphics::persp, c(axes, settings))
    } else {
        do.call(graphics::filled.contour, c(axes, list(...)))
    }
    invisible(values)
}

#' @rdname localVolFromImpliedVols
#' @details `plot` draws two panels side by side: the implied volatility
#'   smiles, quotes as points and the surface's implied volatility as lines,
#'   and the local volatility at the quoted maturities across the spots (the
#'   table's for a spline Dupire surface, the quoted strikes and a quarter of
#'   their log-range beyond for an Andreasen-Huge one).
#' @export
plot.impliedLocalVolSurface <- function(x, ...) {
    old <- graphics::par(mfrow = c(1, 2))
    on.exit(graphics::par(old))
    colours <- grDevices::hcl.colors(length(x$maturities), "Dark 3")
    labels <- format(x$maturities)
    t <- yearFraction(x$referenceDate, x$maturities)
    strikes <- seq(min(x$strikes), max(x$strikes), length.out = 101)
    graphics::matplot(strikes, sapply(t, function(u) x$impliedVol(rep(u, 101), strikes)),
                      type = "l", lty = 1, col = colours, xlab = "strike",
                      ylab = "volatility", main = "Implied volatility", ...)
    graphics::points(x$quotes$strike, x$quotes$impliedVol, pch = 19,
                     col = colours[match(x$quotes$maturity, x$maturities)])
    graphics::legend("topright", legend = labels, col = colours, lty = 1, bty = "n",
                     cex = 0.8)
    range <- if (is.null(x$spots)) defaultTableSpots(x$strikes) else x$spots
    spots <- seq(min(range), max(range), length.out = 101)
    graphics::matplot(spots, sapply(t, function(u) x$localVol(rep(u, 101), spots)),
                      type = "l", lty = 1, col = colours, xlab = "spot", ylab = "volatility",
                      main = "Local volatility at the maturities", ...)
    invisible(x)
}
