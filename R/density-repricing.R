#' Keep the density of a Fokker-Planck calibration
#'
#' Marks the calibration settings `params` so that the model built with them
#' by [HestonSLVFDMModel()] keeps, when it calibrates, the density of the
#' spot that its Fokker-Planck equation computes around the dates `at`.
#' European calls and puts of those dates, at any strike inside the
#' calibration's spot grid, are then priced by integrating their payoff
#' against that density: one sum each instead of a finite-difference solve,
#' which is what [repricingReport()] does for such a model.
#'
#' The calibration itself is unchanged (it gives the same leverage as
#' without the density). While it runs it holds the joint density of spot and
#' variance at every time step, `xGrid` x `vGrid` doubles each (about 160 kB
#' at the default 101 x 201 grid): 22.5 MB for the 142 steps of a three-year
#' calibration at the default settings, released when the calibration ends.
#' The model then keeps, for each date, the spot densities of the two time
#' steps around it (`xGrid` numbers each): 33 kB for 11 dates.
#' [keptDensity()] reports both sizes.
#'
#' Each model needs settings marked for it: settings whose density another
#' model keeps are refused.
#'
#' @param params a [HestonSLVFDMParams-class] object, as made by
#'   [HestonSLVFDMParams()].
#' @param at the dates to keep the density at (`Date`s, `POSIXct`s or ISO
#'   strings), usually the maturities of the quotes to reprice; those after
#'   the model's end date are not reached and are not kept.
#' @return `params`, marked to keep the density.
#' @seealso [keptDensity()], [repricingReport()]
#' @export
#' @examples
#' today <- Sys.Date()
#' process <- HestonProcess(r = 0.02, q = 0.01)
#' params <- keepDensity(HestonSLVFDMParams(xGrid = 51, vGrid = 21, tMaxStepsPerYear = 200),
#'                       today + c(15, 30))
#' model <- HestonSLVFDMModel(today, today + 30, 0.2, process, params)
#' keptDensity(model)
keepDensity <- function(params, at) {
    if (!methods::is(params, "HestonSLVFDMParams")) {
        stop("params must be a HestonSLVFDMParams object (see HestonSLVFDMParams())",
             call. = FALSE)
    }
    dates <- checkDates(at, "at")
    if (anyNA(dates)) stop("at must hold dates, not NA", call. = FALSE)
    attr(params, "skarvelDensity") <- .Call("Skarvel_newCalibrationDensity",
                                            as.numeric(unique(dates)), PACKAGE = "Skarvel")
    params
}

#' The density a calibrated model keeps
#'
#' @param model a model made by [HestonSLVFDMModel()] with settings from
#'   [keepDensity()]; it is calibrated first if it has not been.
#' @return `NULL` if the model keeps no density; otherwise a data frame with
#'   one row per kept date: "date", "time" (in years) and "lowSpot",
#'   "highSpot" (the spot range of its density: strikes outside it are not
#'   priced from the density), with the attributes "peakBytes" (the joint
#'   density the calibration held while it ran) and "keptBytes" (what the
#'   model keeps).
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
              peakBytes = info$peakBytes, keptBytes = info$keptBytes)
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
