#' Leverage function calibrated by Fokker-Planck finite differences
#'
#' Calibrates the leverage function L(t, s) of the Heston stochastic local
#' volatility model, whose spot follows
#' dS = (r - q) S dt + L(t, S) sqrt(v) S dW, so that the model reproduces
#' the local volatility `localVol`: L(t, s)^2 E\[v | S(t) = s\] = sigma(t, s)^2.
#' The forward (Fokker-Planck) equation of the joint density of spot and
#' variance is solved by QuantLib's finite differences.
#'
#' The calibration is lazy: creating the model calls no R function; the first
#' `leverageFunction(t, s)` call calibrates (calling `localVol` and the rate
#' functions of `hestonProcess` many times), later calls only read the
#' calibrated surface. A calibration stopped by an R error in one of the
#' functions, or by an interrupt, leaves the model uncalibrated, and the next
#' call tries again. A calibration that QuantLib refuses (an end date that is
#' not after the reference date, a local volatility that refuses the spots
#' the calibration reaches) or that meets a local volatility that is not
#' finite is an R error naming the calibration, the cause and what to try;
#' it is not run again, and every later use of the model (its leverage, the
#' pricers, [asLeverageFunction()], [leverageSurface()], [leverageTable()],
#' [repricingReport()], `print()` and `summary()`) raises the same error.
#' `leverageFunction` returns `NaN` at a negative time. An end date that is
#' not after the reference date is an error naming both dates.
#' Beyond the calibrated spot range, before the first calibrated time and
#' after the end date, the leverage takes its value at the edge of the grid
#' (QuantLib's own surface extrapolates linearly in spot at its time nodes,
#' which turns negative or huge far out); whatever prices with the model's
#' leverage reads these same values.
#'
#' `model$leverageFunction` is a function of (t, s), vectorised in both (each
#' of length 1 or of one common length). Passed to a pricer (as the model
#' itself, or as `asLeverageFunction(model)`, which calibrates first), it is
#' read natively once the model is calibrated, with no R call per value. It
#' knows the reference date and the Heston process of the calibration, and
#' the pricers refuse it with others (see [asLeverageFunction()]).
#'
#' The model holds `localVol` and the rate functions until it is garbage
#' collected. Saved with [saveRDS()] once calibrated, it keeps its calibrated
#' leverage's grid: read back in another session, it prices natively as the
#' original did, with the same numbers. Saved before its calibration, it
#' calibrates again from what it was built from when first used (a local
#' volatility of a [HestonLocalVolSurface()] of the first session is gone:
#' such a model is then refused, with a message). It prints what it was
#' built from and, once calibrated, the range of its leverage (see
#' [modelSummary]).
#'
#' @section When a calibration goes wrong: After the call that calibrated
#'   the model has returned, the model reads its calibrated leverage on its
#'   own grid and warns if it is not finite (`NaN`, infinite) anywhere, or
#'   leaves the band \[0.01, 5\] where the spot lies within 3 standard
#'   deviations of its start (variance: the larger of v0 and theta), naming
#'   the worst such time and spot. (Chosen by measurement: healthy
#'   calibrations of a steep index smile stay from 0.47 to 2.4 on their
#'   whole grid, a mild one on a coarse grid reaches 0.045 and 5.5 only in
#'   its far wings; a diverging one passes 5 within 3 deviations and reaches
#'   7.6 by one year.)
#'   The warning is raised once, in R, after the calibrating call has
#'   returned, so that under `options(warn = 2)` it becomes an R error and
#'   leaves the calibrated model intact. Prices made with such a leverage
#'   are not to be trusted: a finite-difference pricer may fail with
#'   "Interval contains no more
#'   machine number", or return a number far off the quotes.
#'
#'   Why it happens, and what to try:
#'   * Feller's condition 2 kappa theta >= sigma^2 fails for the scaled vol
#'     of variance (mixing factor times sigma), as for most Heston fits of
#'     index smiles: the variance density piles up at 0, where the
#'     conditional expectation E\[v | S = s\] that the leverage divides by
#'     is lost, and the Fokker-Planck leverage grows without bound after a
#'     while (for such a fit, from about a year at a mixing factor of 1).
#'     Lower the mixing factor (0.25 to 0.5 are common) so that the scaled
#'     process satisfies the condition or comes close, or take Heston
#'     parameters that satisfy it; the printed model shows its Feller ratio.
#'   * The grid: a variance grid too coarse for the density near 0, or a
#'     spot grid that does not reach the wings. Raise "vGrid" and "xGrid",
#'     keep the "Log" transformation, and raise "tMaxStepsPerYear".
#'   * The local volatility itself: `NA`, `NaN` or 0 in a corner of the
#'     surface gives a leverage of `NaN`. [localVolFromImpliedVols()] gives
#'     a local volatility that is finite and positive everywhere.
#'   * A spiking local volatility: between sparse long maturities an
#'     Andreasen-Huge surface can reach 10 or more (1,000%) in a wing below
#'     the quotes while it still reprices every quote. The leverage, the
#'     local volatility over sqrt(E\[v | S\]), then runs into the
#'     calibration's limits, and the quotes of those maturities reprice
#'     badly. The warning says so when the local volatility at the worst
#'     point exceeds 5 times the process's volatility (the square root of the
#'     larger of v0 and theta), with both values. Cap it: `localVolCap = 3`
#'     hands the calibration min(local volatility, 3) and warns where the cap
#'     bites (prices there then carry less than the quoted wing), or add
#'     quotes at the maturities around the spike.
#'   * The Monte Carlo calibration ([HestonSLVMCModel()]) stays stable where
#'     the Fokker-Planck one does not, at the price of noise.
#'
#' @param referenceDate valuation date (a `Date`, a `POSIXct` or an ISO string
#'   such as "2027-06-21"); times count from it in years (Actual/365 Fixed).
#' @param endDate last date of the calibration.
#' @param localVol the local volatility to reproduce, a function of
#'   (time, spot) returning one number, or a positive number (a constant local
#'   volatility), or a [HestonLocalVolSurface()] object (its `localVol`).
#'   A number, a surface object, a [localVolFromGrid()] function (and those
#'   of [localVolFromImpliedVols()]) or `asLeverageFunction()` of a
#'   calibrated model is read natively, without calling R.
#' @param hestonProcess a [HestonProcess-class] object; the leverage is
#'   calibrated for its "mixingFactor", which scales the vol of variance.
#' @param params a [HestonSLVFDMParams-class] object: "xGrid" and "vGrid" at
#'   least 2, "predictionCorrectionSteps" at least 1; "Log" is the stable
#'   transformation. Slots left unset by [HestonSLVFDMParams()] are chosen
#'   by the horizon (see there); the model prints the values it used.
#' @param localVolCap `NULL` (the default) for the local volatility as it
#'   is, or a positive number: the calibration is handed the smaller of the
#'   local volatility and this cap, with a warning naming where the cap bites
#'   (over the horizon, within 5 standard deviations of the spot).
#' @return A model object of class c("HestonSLVFDMModel",
#'   "calibratedSLVModel", "skarvelModel"), with `model$leverageFunction`.
#' @seealso [HestonSLVMCModel()], [HestonLocalVolSurface()]
#' @export
#' @examples
#' process <- new("HestonProcess", r = function(t) 0.02, q = function(t) 0,
#'                spot = 100, kappa = 1, theta = 0.04, sigma = 0.3,
#'                rho = -0.5, v0 = 0.04)
#' params <- new("HestonSLVFDMParams", greensAlgorithm = "Gaussian",
#'               transformationType = "Log", fdmSchemeType = "ModifiedCraigSneyd",
#'               xGrid = 51, vGrid = 51, tMaxStepsPerYear = 200,
#'               tMinStepsPerYear = 25, tStepNumberDecay = 2,
#'               predictionCorrectionSteps = 2, x0Density = 0.1,
#'               localVolEpsProb = 1e-4, maxIntegrationIterations = 10000,
#'               vLowerEps = 1e-8, vUpperEps = 1e-8, vMin = 0, v0Density = 1,
#'               vLowerBoundDensity = 1, vUpperBoundDensity = 1,
#'               leverageFctPropEps = 1e-6)
#' model <- HestonSLVFDMModel(Sys.Date(), Sys.Date() + 30, function(t, s) 0.2,
#'                            process, params)
#' lev <- model$leverageFunction
#' lev(0.05, 100)
HestonSLVFDMModel <- function(referenceDate, endDate, localVol, hestonProcess, params,
                              localVolCap = NULL) {
    checkModelArguments("HestonSLVFDMModel", sys.function(), environment())
    if (!missing(localVol)) localVol <- asLocalVolFunction(localVol)
    prepareCalibration("HestonSLVFDMModel", environment())
    skarvelModel(newCalibratedModel("HestonSLVFDMModel", sys.function(), environment()),
                 "HestonSLVFDMModel", list(referenceDate = referenceDate, endDate = endDate,
                                           localVol = localVol, hestonProcess = hestonProcess,
                                           params = params))
}

#' Leverage function calibrated by Monte Carlo simulation
#'
#' Calibrates the leverage function L(t, s) of the Heston stochastic local
#' volatility model to the local volatility `localVol`, as
#' [HestonSLVFDMModel()] does, by QuantLib's Monte Carlo method: paths of the
#' SLV process are simulated step by step and binned by spot level, and L is
#' set in each bin from the mean variance of its paths.
#'
#' The random numbers start from a fixed seed, so equal inputs give equal
#' leverage functions. Laziness, failures, extrapolation, the vectorised
#' leverage and its market, lifetime, saving, printing and the warning of a
#' calibration gone wrong are as for [HestonSLVFDMModel()].
#'
#' @inheritParams HestonSLVFDMModel
#' @param params a [HestonSLVMCParams-class] object: "qmc" chooses Sobol
#'   (`TRUE`) or Mersenne-Twister (`FALSE`) numbers; "timeStepsPerYear",
#'   "nBins" and "calibrationPaths" are counts, their fractions dropped;
#'   "calibrationPaths" must be at least 1. Mandatory dates left unset by
#'   [HestonSLVMCParams()] become the quoted maturities of the local
#'   volatility and every day of the first 30 (see there).
#' @section The time step: QuantLib's Monte Carlo calibration sets the
#'   leverage of each node of its time grid from the local volatility at the
#'   node before: one step late, which shows as a bias of the short quotes'
#'   repricing, all strikes the same way. This function hands it the local
#'   volatility read half a step of its own grid later, so that each node's
#'   leverage comes from the local volatility in the middle of the step
#'   before it: measured on a steep index smile, this reprices the wings of
#'   the first weeks several times closer than the node's own local
#'   volatility (a whole step later), which leaves both wings of the first
#'   week low (see [HestonSLVMCParams()], "The short end"). The module's
#'   class `skarvelModule()$HestonSLVMCModel` hands the local volatility on
#'   as it is, as QuantLib run natively does.
#' @return A model object of class c("HestonSLVMCModel",
#'   "calibratedSLVModel", "skarvelModel"), with `model$leverageFunction`.
#' @seealso [HestonSLVFDMModel()], [HestonLocalVolSurface()]
#' @export
#' @examples
#' process <- new("HestonProcess", r = function(t) 0.02, q = function(t) 0,
#'                spot = 100, kappa = 1, theta = 0.04, sigma = 0.3,
#'                rho = -0.5, v0 = 0.04)
#' params <- new("HestonSLVMCParams", qmc = TRUE, timeStepsPerYear = 52,
#'               nBins = 21, calibrationPaths = 1024)
#' model <- HestonSLVMCModel(Sys.Date(), Sys.Date() + 30, function(t, s) 0.2,
#'                           process, params)
#' lev <- model$leverageFunction
#' lev(0.05, 100)
HestonSLVMCModel <- function(referenceDate, endDate, localVol, hestonProcess, params,
                              localVolCap = NULL) {
    checkModelArguments("HestonSLVMCModel", sys.function(), environment())
    if (!missing(localVol)) localVol <- asLocalVolFunction(localVol)
    prepareCalibration("HestonSLVMCModel", environment())
    skarvelModel(newCalibratedModel("HestonSLVMCModel", sys.function(), environment()),
                 "HestonSLVMCModel", list(referenceDate = referenceDate, endDate = endDate,
                                          localVol = localVol, hestonProcess = hestonProcess,
                                          params = params))
}

#' Local volatility of a Heston model
#'
#' Tabulates the Dupire local volatility implied by the pure Heston model
#' `hestonProcess` (no leverage): on one time step per week up to
#' `maturityDate` (52 x T steps, truncated; a single step at maturity when
#' that is within the first week) and, at each step, on the 101 spot levels
#' of QuantLib's risk-neutral density grid. Where Dupire's formula fails, the
#' long-run volatility sqrt(theta) stands in.
#'
#' All the work is done here: it takes seconds per month of maturity, and
#' calls the rate functions of `hestonProcess`, which the surface does not
#' keep. Its method `localVol(t, s)` interpolates in the table, linearly in
#' time and in spot, and never calls R. Times before the first step or after
#' maturity take the values of the first or last step, spots outside a step's
#' grid the value at its edge, at any time (QuantLib's own table extrapolates
#' linearly in spot at its steps); a negative time is an error.
#'
#' `lv <- surface$localVol` gives a local volatility function of (t, s),
#' vectorised in both, that the SLV models can be calibrated to; given it, or
#' the surface object itself, as their `localVol`, the models read the table
#' natively, with no R call per value. Saved with [saveRDS()] and read back in
#' another session, the surface tabulates itself again when first used.
#'
#' @param referenceDate valuation date; times count from it in years.
#' @param maturityDate last date of the table, after `referenceDate`.
#' @param hestonProcess a [HestonProcess-class] object; its "mixingFactor"
#'   is ignored: the surface is that of the pure Heston model.
#' @return A surface object of class c("HestonLocalVolSurface",
#'   "skarvelModel"), with `surface$localVol`.
#' @seealso [HestonSLVFDMModel()], [HestonSLVMCModel()]
#' @export
#' @examples
#' process <- new("HestonProcess", r = function(t) 0.02, q = function(t) 0,
#'                spot = 100, kappa = 1, theta = 0.04, sigma = 0.3,
#'                rho = -0.5, v0 = 0.04)
#' surface <- HestonLocalVolSurface(Sys.Date(), Sys.Date() + 30, process)
#' surface$localVol(0.05, 100)
HestonLocalVolSurface <- function(referenceDate, maturityDate, hestonProcess) {
    checkModelArguments("HestonLocalVolSurface", sys.function(), environment())
    skarvelModel(newModuleObject("HestonLocalVolSurface", sys.function(), environment()),
                 "HestonLocalVolSurface", list(referenceDate = referenceDate,
                                               maturityDate = maturityDate,
                                               hestonProcess = hestonProcess))
}
