# What print and summary show of the three model classes (R/model-objects.R).

#' @export
print.skarvelModel <- function(x, ...) {
    printModel(x)
}

#' @export
summary.skarvelModel <- function(object, ...) {
    modelSummary(object)
}

# The calibrated leverage's own grid: list(times, spots (one vector per time),
# values (spots by times), and the extrapolations), or NULL while the model
# is not calibrated. It does not calibrate.
calibratedLeverageGrid <- function(model) {
    model <- modelOf(model)
    if (!inherits(model, "calibratedSLVModel") || !calibrationOf(model, run = FALSE)) {
        return(NULL)
    }
    model[["grid"]]
}

describeLocalVol <- function(f) {
    adjusted <- localVolAdjustments(f)
    data <- attr(userLocalVol(f), "skarvelData")
    what <- if (!is.null(data) && identical(data$kind, "andreasenHuge")) {
        sprintf("Andreasen-Huge local volatility of %d quotes (%d maturities)",
                nrow(data$quotes), length(unique(data$quotes$maturity)))
    } else "an R function of (t, s)"
    if (nzchar(adjusted)) sprintf("%s, %s", what, adjusted) else what
}

printModel <- function(object) {
    model <- modelOf(object)
    calibrated <- inherits(model, "calibratedSLVModel") && calibrationOf(model, run = FALSE)
    inputs <- model[["inputs"]]
    if (!hasInputs(model)) {
        cat(sprintf("%s made directly from the module%s\n", inputs$class,
                    if (calibrated) ", calibrated" else ""))
        return(invisible(object))
    }
    if (inputs$class == "HestonLocalVolSurface") {
        cat(sprintf("HestonLocalVolSurface: the local volatility of a Heston model, %s to %s\n",
                    format(inputs$referenceDate), format(inputs$maturityDate)))
    } else {
        method <- if (inputs$class == "HestonSLVFDMModel") "Fokker-Planck" else "Monte Carlo"
        cat(sprintf("%s: Heston SLV leverage calibrated by %s, %s to %s\n", inputs$class,
                    method, format(inputs$referenceDate), format(inputs$endDate)))
        cat(sprintf("  to the local volatility: %s\n", describeLocalVol(inputs$localVol)))
    }
    p <- inputs$hestonProcess
    cat(sprintf("  Heston process: spot %s, r %s, q %s; v0 %s, kappa %s, theta %s, sigma %s, rho %s\n",
                format(p@spot), describeRate(p@r), describeRate(p@q), format(p@v0),
                format(p@kappa), format(p@theta), format(p@sigma), format(p@rho)))
    feller <- 2 * p@kappa * p@theta / (p@sigma^2)
    if (!isLivePointer(nativePointer(model))) {
        cat(sprintf("  read back from a file: %s\n",
                    if (calibrated) "its leverage is the saved calibrated grid" else
                        "built again from its inputs when first used"))
    }
    if (inputs$class != "HestonLocalVolSurface") {
        mixing <- if (.hasSlot(p, "mixingFactor")) p@mixingFactor else 1
        cat(sprintf("  mixing factor %s; Feller ratio 2 kappa theta / (mixing sigma)^2 = %.3g%s\n",
                    format(mixing), feller / mixing^2,
                    if (feller / mixing^2 < 1) " (Feller's condition fails)" else ""))
        params <- inputs$params
        if (inputs$class == "HestonSLVFDMModel") {
            cat(sprintf("  grid %s x %s (spot x variance), %s to %s steps a year, %s, %s\n",
                        format(params@xGrid), format(params@vGrid),
                        format(params@tMinStepsPerYear), format(params@tMaxStepsPerYear),
                        params@transformationType, params@fdmSchemeType))
        } else {
            dates <- if (.hasSlot(params, "mandatoryDates")) params@mandatoryDates
            cat(sprintf("  %s paths (%s), %s steps a year and %d mandatory dates, %s bins\n",
                        format(params@calibrationPaths), if (params@qmc) "Sobol" else "Mersenne-Twister",
                        format(params@timeStepsPerYear), sum(!is.na(dates)), format(params@nBins)))
        }
        if (!calibrated) {
            cat("  not calibrated yet\n")
        } else {
            grid <- model[["grid"]]
            values <- grid$values[is.finite(grid$values)]
            cat(sprintf("  calibrated: leverage from %s to %s on a grid of %d times%s\n",
                        format(min(values), digits = 4), format(max(values), digits = 4),
                        length(grid$times),
                        if (length(values) < length(grid$values))
                            sprintf(", %d values not finite", length(grid$values) - length(values))
                        else ""))
        }
    }
    invisible(object)
}

#' Summaries of the models
#'
#' `print()` (and auto-printing) of a model made by [HestonSLVFDMModel()],
#' [HestonSLVMCModel()] or [HestonLocalVolSurface()] shows what it was built
#' from: the dates, the local volatility, the Heston process with its mixing
#' factor and Feller ratio, and the settings of the calibration; once a model
#' is calibrated, the range of its leverage. `summary()` adds, for a
#' calibrated model, where its leverage leaves the sane band (see
#' [HestonSLVFDMModel()]). Neither calibrates a model; both raise the error
#' of a calibration that failed. A model read back from a file says so.
#'
#' @param object a model made by one of the three functions.
#' @param ... ignored.
#' @return `summary()`: a list of class "modelSummary" with "inputs" (what the
#'   model was built from), "leverageRange" (`NULL` before a calibration) and
#'   "problems" (a data frame of time, spot and leverage where the leverage is
#'   not finite or outside the band); it prints as the model with those
#'   points.
#' @name modelSummary
#' @examples
#' process <- HestonProcess(kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5,
#'                          v0 = 0.04)
#' model <- HestonSLVMCModel(Sys.Date(), Sys.Date() + 30, function(t, s) 0.2,
#'                           process, HestonSLVMCParams(nBins = 21,
#'                                                      calibrationPaths = 1024))
#' model
#' model$leverageFunction(0.05, 100)
#' summary(model)
NULL

modelSummary <- function(object, ...) {
    model <- modelOf(object)
    grid <- calibratedLeverageGrid(model)
    structure(list(model = model, inputs = model[["inputs"]],
                   leverageRange = if (!is.null(grid)) range(grid$values[is.finite(grid$values)]),
                   problems = if (!is.null(grid) && hasInputs(model))
                       leverageProblems(grid, model[["inputs"]]$hestonProcess)),
              class = "modelSummary")
}

#' @rdname modelSummary
#' @param x a "modelSummary".
#' @export
print.modelSummary <- function(x, ...) {
    printModel(x$model)
    if (!is.null(x$problems)) {
        if (nrow(x$problems) == 0) {
            cat(sprintf(paste0("  the leverage is finite on its whole grid, and within [%s, %s] ",
                               "within %d standard deviations of the spot\n"),
                        format(leverageBand[1]), format(leverageBand[2]), bodyDeviations))
        } else {
            cat(sprintf(paste0("  the leverage is not finite, or outside [%s, %s] within %d ",
                               "standard deviations of the spot, at %d points; the worst:\n"),
                        format(leverageBand[1]), format(leverageBand[2]), bodyDeviations,
                        nrow(x$problems)))
            print(x$problems[seq_len(min(5, nrow(x$problems))), ], row.names = FALSE)
        }
    }
    invisible(x)
}

# The summaries of instances made directly from the module.

#' @rdname modelSummary
#' @export
summary.Rcpp_HestonSLVFDMModel <- modelSummary

#' @rdname modelSummary
#' @export
summary.Rcpp_HestonSLVMCModel <- modelSummary

#' @rdname modelSummary
#' @export
summary.Rcpp_HestonLocalVolSurface <- modelSummary
