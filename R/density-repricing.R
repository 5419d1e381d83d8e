#' Keep the density of a Fokker-Planck calibrated model
#'
#' Marks the calibration settings `params` so that the model built with them
#' by [HestonSLVFDMModel()] keeps, when it calibrates, the density of the
#' spot at the dates `at`. European calls and puts of those dates, at any
#' strike inside the density's spot grid, are then priced by integrating
#' their payoff against that density: one sum each instead of a
#' finite-difference solve, which is what [repricingReport()] does for such a
#' model.
#'
#' Two densities can be kept (`from`):
#' - "model" (the default): the calibrated model's own density, computed
#'   once the calibration is done by carrying the spot forward with the
#'   transposed steps of a finite-difference solve (the pricer's operator
#'   with the calibrated leverage under QuantLib's "Hundsdorfer" scheme, on
#'   a grid of `xGrid` x `vGrid` points and `tGridPerYear` steps a year, as
#'   the pricer's own arguments): each date's density prices every strike as
#'   a backward solve on such a grid would (the report's pricer defaults to
#'   "ModifiedCraigSneyd", whose transposed steps price further from it). The
#'   dates are split into runs of up to three times their first date, each
#'   solved on grids sized for its last date (eight standard deviations
#'   either side of the spot), with the steps to each date at least as dense
#'   as 200 steps over its whole time.
#'   On a steep index-like surface over three years (`bench/density-repricing.R`,
#'   95 quotes) it agrees with per-quote finite differences within 0.010 vol
#'   points on average, 0.09 at most from one month on (the short upper
#'   wing, where the per-quote pricer is itself 0.04 to 0.14 from its
#'   converged value), and its solve takes about 5 s on one thread, 2 s on
#'   four, where the per-quote report takes 100 to 140 s.
#' - "calibration": the joint density of spot and variance that the
#'   Fokker-Planck equation of the calibration computes, integrated over the
#'   variance: free once calibrated (a report takes milliseconds), it
#'   reprices the quotes the calibration was fitted to as the calibration's
#'   own discrete dynamics do, which is not how the model prices them: on the
#'   same surface it is 0.12 vol points from the finite-difference pricer on
#'   average, up to 1.1 on the short upper wing. While the calibration runs
#'   it holds the joint density at every time step (`xGrid` x `vGrid` of the
#'   calibration's settings, doubles each: 41 MB over three years at the
#'   default settings); a date between two time steps is priced from the two
#'   steps around it.
#'
#' The calibration itself is unchanged either way (it gives the same
#' leverage as without the density). [keptDensity()] reports what was kept,
#' the bytes held at the peak and the seconds of the model's solve. Each
#' model needs settings marked for it: settings whose density another model
#' keeps are refused.
#'
#' @param params a [HestonSLVFDMParams-class] object, as made by
#'   [HestonSLVFDMParams()].
#' @param at the dates to keep the density at (`Date`s, `POSIXct`s or ISO
#'   strings), usually the maturities of the quotes to reprice; those after
#'   the model's end date are not reached and are not kept.
#' @param from "model" or "calibration": whose density to keep (see above).
#' @param xGrid,vGrid,tGridPerYear the grid of the model's density (as for
#'   [hestonSLVOptionPricer()]: log-spot points, variance points, time steps
#'   a year, by default [repricingReport()]'s); unused for "calibration".
#' @param threads number of threads the model's solves may run on (a whole
#'   number from 1 to 1024; by default the option "Skarvel.threads", or 1):
#'   the runs of dates are solved independently, with the same density for
#'   any number of threads. Curves given as R functions keep the solves on
#'   R's thread. On several threads an interrupt stops the solve once the
#'   running solves end.
#' @return `params`, marked to keep the density.
#' @seealso [keptDensity()], [repricingReport()]
#' @export
#' @examples
#' today <- Sys.Date()
#' process <- HestonProcess(r = 0.02, q = 0.01)
#' params <- keepDensity(HestonSLVFDMParams(xGrid = 51, vGrid = 21, tMaxStepsPerYear = 200),
#'                       today + c(15, 30), xGrid = 100, vGrid = 25)
#' model <- HestonSLVFDMModel(today, today + 30, 0.2, process, params)
#' keptDensity(model)
keepDensity <- function(params, at, from = c("model", "calibration"), xGrid = 400, vGrid = 100,
                        tGridPerYear = 200, threads = getOption("Skarvel.threads", 1)) {
    if (!methods::is(params, "HestonSLVFDMParams")) {
        stop("params must be a HestonSLVFDMParams object (see HestonSLVFDMParams())",
             call. = FALSE)
    }
    dates <- checkDates(at, "at")
    if (anyNA(dates)) stop("at must hold dates, not NA", call. = FALSE)
    if (identical(from, eval(formals(keepDensity)$from))) from <- "model"
    if (!is.character(from) || length(from) != 1 || !from %in% c("model", "calibration")) {
        stop("from must be \"model\" or \"calibration\"", call. = FALSE)
    }
    checkCount(xGrid, "xGrid", 3, maximum = 1e5)
    checkCount(vGrid, "vGrid", 3, maximum = 1e5)
    checkCount(threads, "threads", 1, maximum = maxThreads)
    if (!isNumber(tGridPerYear) || length(tGridPerYear) != 1 || !is.finite(tGridPerYear) ||
        tGridPerYear < 1 || tGridPerYear > 1e6) {
        refuseArgument("tGridPerYear", "a number of time steps a year from 1 to 1e6",
                       tGridPerYear)
    }
    attr(params, "skarvelDensity") <- .Call("Skarvel_newCalibrationDensity",
                                            as.numeric(unique(dates)), from, as.numeric(xGrid),
                                            as.numeric(vGrid), as.numeric(tGridPerYear),
                                            as.numeric(threads), PACKAGE = "Skarvel")
    params
}

#' The density a calibrated model keeps
#'
#' @param model a model made by [HestonSLVFDMModel()] with settings from
#'   [keepDensity()]; it is calibrated first if it has not been.
#' @return `NULL` if the model keeps no density; otherwise a data frame with
#'   one row per kept date: "date", "time" (in years) and "lowSpot",
#'   "highSpot" (the spot range of its density: strikes outside it are not
#'   priced from the density), with the attributes "peakBytes" (what
#'   computing the density held at its peak: the calibration's joint density
#'   at every time step, or the arrays of the model's solve), "keptBytes"
#'   (what the model keeps) and "solveSeconds" (the model's solve after the
#'   calibration, 0 for the calibration's density).
#' @seealso [keepDensity()]
#' @export
keptDensity <- function(model) {
    density <- densityOf(model)
    if (is.null(density)) {
        return(NULL)
    }
    info <- densityInfo(model, density)
    if (is.null(info)) {
        stop("the model did not calibrate (its leverage is NaN): it keeps no density",
             call. = FALSE)
    }
    structure(data.frame(date = as.Date(info$dates, origin = "1970-01-01"), time = info$times,
                         lowSpot = info$lowSpot, highSpot = info$highSpot),
              peakBytes = info$peakBytes, keptBytes = info$keptBytes,
              solveSeconds = info$solveSeconds)
}

# The kept density of a model, or NULL.
densityOf <- function(model) {
    object <- modelOf(model)
    inputs <- if (!is.null(object)) object[["inputs"]]
    if (is.null(inputs) || !identical(inputs$class, "HestonSLVFDMModel")) {
        return(NULL)
    }
    attr(inputs$params, "skarvelDensity")
}

# What the density holds, once the model has calibrated (which it does now if
# it has not).
densityInfo <- function(model, density) {
    info <- .Call("Skarvel_calibrationDensityInfo", density, PACKAGE = "Skarvel")
    if (is.null(info)) {
        calibrationOf(modelOf(model))
        info <- .Call("Skarvel_calibrationDensityInfo", density, PACKAGE = "Skarvel")
    }
    info
}

# European options priced from the density: list(value, impliedVol), NA where
# no density was kept at the date, NaN outside its spot grid.
densityPrices <- function(density, dates, strikes, optionTypes) {
    .Call("Skarvel_densityPrices", density, as.numeric(dates), as.numeric(strikes),
          toupper(as.character(optionTypes)), PACKAGE = "Skarvel")
}

# The implied volatilities of the quotes' options from the model's kept
# density, NA for the quotes it does not price (or every quote, for a model
# that keeps none).
densityVols <- function(model, quotes, optionType) {
    density <- densityOf(model)
    if (is.null(density) || is.null(densityInfo(model, density))) {
        return(rep(NA_real_, nrow(quotes)))
    }
    densityPrices(density, quotes$maturity, quotes$strike, optionType)$impliedVol
}
