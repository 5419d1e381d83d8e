#' Settings of the Fokker-Planck calibration
#'
#' Creates a [HestonSLVFDMParams-class] object: the numerical settings with
#' which a Heston SLV model calibrates its leverage function by solving the
#' Fokker-Planck equation of the SLV process with finite differences.
#'
#' The defaults were chosen by calibrating the SLV model to the local
#' volatility of its own Heston model (kappa 1, theta 0.04, sigma 0.3,
#' rho -0.5, v0 0.04, which satisfies Feller's condition), where the exact
#' leverage is 1, and measuring max |L - 1| within one standard deviation of
#' the money at a quarter, half, three quarters and all of the horizon, on one
#' core (`bench/calibration-defaults.R`):
#'
#' | xGrid x vGrid | 90 days: seconds, error | 1 year: seconds, error |
#' |---|---|---|
#' | 51 x 51   | 0.4, 0.062  | 0.6, 0.072  |
#' | 101 x 101 | 1.1, 0.016  | 1.8, 0.014  |
#' | 101 x 201 (default) | 1.7, 0.0045 | 2.5, 0.0047 |
#' | 201 x 201 | 4.2, 0.0035 | 6.6, 0.0033 |
#'
#' The variance grid matters most; the "Log" variance transformation is the
#' stable one ("Plain" drifts by several percent within a year).
#'
#' @section Over years, near Feller's boundary: "tMinStepsPerYear", left
#'   unset (`NULL`), is chosen by the model's horizon T in years: 100 steps a
#'   year up to 1 year, 60 from 2 years on, linear in between (the model
#'   prints the value it used); the variance grid reaches 1e-7 into each tail
#'   ("vLowerEps", "vUpperEps"). Chosen by calibrating to the Andreasen-Huge
#'   local volatility of a steep index-like surface (`bench/index-surface.R`,
#'   `bench/slv-fdm-defaults.R`) four Heston processes (Feller ratios
#'   2 kappa theta / sigma^2 from 0.28 to 0.89) at mixing factors 0.25, 0.5
#'   and 0.75 (scaled Feller ratios 0.49 to 14), and repricing the quotes
#'   from 1 month on (every second or third one), on a loaded machine:
#'
#'   | settings | 1 year: worst mean, max (vol points); time | 3 years: worst mean, max; time |
#'   |---|---|---|
#'   | former: 30 to 1,000 steps, tails 1e-5 | 5.3, 37 (a leverage of 50); 1 | 0.10, 0.41; 1 |
#'   | 100 to 1,000 steps, tails 1e-5 | 0.065, 0.39; 3.5 | |
#'   | 100 to 1,000 steps, tails 1e-7 | 0.068, 0.18; 3.9 | 0.085, 0.39; 5.9 |
#'   | 100 to 2,000 steps, tails 1e-5 | 0.066, 0.18; 4.7 | |
#'   | 200 to 1,000 steps, tails 1e-5 | 0.065, 0.22; 9.0 | |
#'   | 100 to 1,000 steps, xGrid 151 | 0.12, 2.3; 7.4 | |
#'   | 60 to 1,000 steps, tails 1e-7 | | 0.085, 0.39; 2.6 |
#'   | 60 to 1,000 steps, tails 1e-7, vGrid 101 | | 0.19, 0.51; 2.3 |
#'
#'   The former 30 steps a year let the leverage diverge within a year near
#'   the boundary (scaled ratio 1.19: a leverage of 50, 37 vol points off);
#'   the time steps are what holds it, not the spot grid (151 points did
#'   worse) nor a coarser variance grid. The time is relative to the former
#'   settings, whose calibration takes about 84, 146 and 206 time steps over
#'   1, 3 and 5 years. Errors of 0.3 to 0.4 vol points left at 3 years are
#'   the same for every setting tried: they are the local volatility's (its
#'   own repricing misses the same quote by as much).
#'
#' @section The first weeks: the calibration starts at "tMaxStepsPerYear"
#'   steps a year, 8,000, and decays to the minimum at the rate
#'   "tStepNumberDecay" 5, so that the extra steps are spent in the first
#'   weeks: 46 time steps in the first week over 1 year, 34 over 3 years
#'   (against 17 and 16 before), 191, 243 and 363 in all over 1, 3 and 5
#'   years (against 211, 267 and 387). With 1,000 steps a year at the start
#'   decaying at the rate 2, the first week's leverage tilts the 1-week smile
#'   of the same index surface by -0.24 to +0.48 vol points across its
#'   strikes (0.38 to 0.51 at worst under 1 month), while the local
#'   volatility alone reprices it within 0.05; finer repricing grids, finer
#'   spot or variance grids and the other settings of the start (x0Density,
#'   v0Density, localVolEpsProb) change nothing. Index Heston process, every
#'   quote under 1 month and every third from 1 month on
#'   (`bench/slv-fdm-defaults.R`, mixing 0.5 and 0.75):
#'
#'   | start, decay | 1 year: max under 1 month; mean, max from 1 month; seconds | 3 years (mixing 0.25 to 0.75): the same; time against the former |
#'   |---|---|---|
#'   | 1,000, 2 | 0.48, 0.042 to 0.048, 0.17; 9 to 11 | 0.51, 0.056, 0.34; 2.8 |
#'   | 4,000, 10 | 0.13, 0.034 to 0.065, 0.12; 5 to 6 | |
#'   | 8,000, 10 | 0.061, 0.032 to 0.056, 0.13; 5 to 6 | 0.23, 0.072, 0.36; 1.9 |
#'   | 8,000, 5 (default) | 0.053, 0.028 to 0.051, 0.10; 8 to 12 | 0.071, 0.054, 0.32; 2.2 |
#'
#'   On a flat 20% local volatility the same start reprices the 1-week
#'   options within 0.06 vol points, against 0.20 before.
#'
#' The Fokker-Planck calibration is unstable when the Heston process violates
#' Feller's condition \eqn{2 \kappa \theta \ge \sigma^2}{2 kappa theta >= sigma^2}
#' by far: for the benchmark model of [HestonProcess()]
#' (2 kappa theta = 0.13, sigma^2 = 0.33) over 90 days the default grid
#' still gives an error of 0.022, but a 201 x 201 grid gives a leverage off
#' by 10. Check the leverage of such a model (with [plotLeverage()]) or
#' calibrate it by Monte Carlo ([HestonSLVMCParams()]).
#'
#' @param greensAlgorithm Green's function of the first time step:
#'   "Gaussian", "ZeroCorrelation" or "SemiAnalytical".
#' @param transformationType variance coordinate of the equation: "Plain",
#'   "Power" or "Log".
#' @param fdmSchemeType finite-difference scheme: "Douglas", "CraigSneyd",
#'   "ModifiedCraigSneyd", "Hundsdorfer", "ModifiedHundsdorfer",
#'   "ImplicitEuler" or "ExplicitEuler".
#' @param xGrid points of the (log-)spot grid, at least 11.
#' @param vGrid points of the variance grid, at least 2.
#' @param tMaxStepsPerYear,tMinStepsPerYear the time steps per year start at
#'   the maximum and decay towards the minimum; `tMinStepsPerYear = NULL`
#'   leaves it to the model's horizon (see below).
#' @param tStepNumberDecay rate of that decay (non-negative).
#' @param predictionCorrectionSteps prediction-correction steps per time step
#'   (at least 1).
#' @param x0Density concentration of the spot grid around the spot.
#' @param localVolEpsProb probability below which the local volatility is not
#'   used to set up the spot grid, in \[0, 1\].
#' @param maxIntegrationIterations iterations allowed to integrate the density.
#' @param vLowerEps,vUpperEps tail probabilities, in (0, 1), that set the
#'   bounds of the variance grid.
#' @param vMin smallest variance of the grid (non-negative).
#' @param v0Density,vLowerBoundDensity,vUpperBoundDensity concentration of the
#'   variance grid around v0 and at its bounds (non-negative).
#' @param leverageFctPropEps probability below which the leverage function is
#'   not computed but extrapolated (non-negative).
#' @return A valid [HestonSLVFDMParams-class] object; a slot left to the
#'   horizon holds `NA` until [HestonSLVFDMModel()] fills it (the module's
#'   class refuses it unfilled).
#'   `new("HestonSLVFDMParams", ...)` with every slot given is handed on as
#'   it is.
#' @seealso [HestonSLVMCParams()] for the Monte Carlo calibration.
#' @export
#' @examples
#' HestonSLVFDMParams()
#' HestonSLVFDMParams(xGrid = 301, vGrid = 601)
HestonSLVFDMParams <- function(greensAlgorithm = "Gaussian",
                               transformationType = "Log",
                               fdmSchemeType = "ModifiedCraigSneyd",
                               xGrid = 101, vGrid = 201, tMaxStepsPerYear = 8000,
                               tMinStepsPerYear = NULL, tStepNumberDecay = 5,
                               predictionCorrectionSteps = 2, x0Density = 0.1,
                               localVolEpsProb = 1e-4,
                               maxIntegrationIterations = 10000, vLowerEps = 1e-7,
                               vUpperEps = 1e-7, vMin = 2.5e-6, v0Density = 1,
                               vLowerBoundDensity = 0.1, vUpperBoundDensity = 0.9,
                               leverageFctPropEps = 1e-5) {
    if (is.null(tMinStepsPerYear)) tMinStepsPerYear <- NA_real_
    new("HestonSLVFDMParams", greensAlgorithm = greensAlgorithm,
        transformationType = transformationType, fdmSchemeType = fdmSchemeType,
        xGrid = xGrid, vGrid = vGrid, tMaxStepsPerYear = tMaxStepsPerYear,
        tMinStepsPerYear = tMinStepsPerYear, tStepNumberDecay = tStepNumberDecay,
        predictionCorrectionSteps = predictionCorrectionSteps,
        x0Density = x0Density, localVolEpsProb = localVolEpsProb,
        maxIntegrationIterations = maxIntegrationIterations,
        vLowerEps = vLowerEps, vUpperEps = vUpperEps, vMin = vMin,
        v0Density = v0Density, vLowerBoundDensity = vLowerBoundDensity,
        vUpperBoundDensity = vUpperBoundDensity,
        leverageFctPropEps = leverageFctPropEps)
}

#' Settings of the Monte Carlo calibration
#'
#' Creates a [HestonSLVMCParams-class] object: the simulation settings with
#' which a Heston SLV model calibrates its leverage function from simulated
#' paths binned by spot level. The defaults are Sobol numbers, 182 steps a
#' year, 201 bins (QuantLib's own default), 2^14 paths and, through
#' [HestonSLVMCModel()], mandatory dates at the quoted maturities and on each
#' of the first 30 days. Calibrated to the local volatility of its own Heston
#' model (`bench/calibration-defaults.R`, on one core, with 101 bins), the
#' leverage is within 0.03 of 1 around the money, in about 3 s over 90 days
#' and 9 s over a year; 2^15 paths gave 0.029 in 6 s, 52 steps a year a
#' quarter of the time for 0.036. The Monte Carlo calibration stays stable
#' where Feller's condition fails: 0.08 for the benchmark model of
#' [HestonProcess()] over 90 days.
#'
#' @section The short end: QuantLib's calibration sets the leverage of each
#'   node of its time grid from the local volatility at the node before.
#'   [HestonSLVMCModel()] hands it the local volatility read half a step of
#'   the grid later, so that each node's leverage comes from the local
#'   volatility in the middle of the step before it, and by default
#'   ("mandatoryDates" `NULL`) adds to the grid the quoted maturities of the
#'   local volatility (of [localVolFromImpliedVols()]'s Andreasen-Huge
#'   surface) and every day of the first 30, up to the end date. Measured on
#'   the steep index-like surface of `bench/index-surface.R` over 1 year, two
#'   Heston processes at mixing factors 0.25, 0.5 and 0.75
#'   (`bench/slv-mc-defaults.R`, every quote under 1 month, every second one
#'   from 1 month on, on a loaded machine), worst case in vol points, time
#'   against the former defaults (first row):
#'
#'   | settings | under 1 month: max | from 1 month: mean, max | time |
#'   |---|---|---|---|
#'   | former: as QuantLib reads it, no mandatory dates, 101 bins | 6.0 | 0.52, 1.41 | 1 |
#'   | a whole step later, the dates, 101 bins | 1.2 | 0.074, 0.33 | 1.2 |
#'   | three quarters of a step later, the dates, 101 bins | 0.57 | 0.062, 0.23 | 1.1 |
#'   | half a step later, the dates, 101 bins | 0.31 | 0.043, 0.16 | 1.2 |
#'   | the same, 2^15 paths | 0.30 | 0.058, 0.20 | 1.9 |
#'   | half a step later, the dates, 201 bins (default) | 0.23 | 0.050, 0.18 | 1.1 |
#'
#'   Read a whole step later, the leverage prices both wings of the first
#'   week low (-1.2 vol points at 93% of the spot and -0.7 at 104%), read
#'   as QuantLib reads it 2 vol points high at every strike. With half a
#'   step, 201 bins lower the worst error under 1 month from 0.31 to 0.23
#'   where 2^15 paths (twice the time) do not; 365 steps a year (2.4 times
#'   the time) left the whole-step reading at 1.2. Over 3 years
#'   (`bench/slv-index-surface.R`, every quote) the defaults give at worst
#'   0.18 under 1 month and 0.040 mean, 0.33 max from 1 month on (a put at
#'   half the spot that the same repricing misses by 0.33 under the local
#'   volatility alone; every other quote within 0.19), in 1.1 to 2.2 times
#'   the former defaults' time.
#'   `mandatoryDates = as.Date(character())` takes none.
#'
#' @param qmc `TRUE` for Sobol quasi-random numbers, `FALSE` for
#'   Mersenne-Twister pseudo-random numbers (both with a fixed seed).
#' @param timeStepsPerYear time steps per year of the simulation (at least 1).
#' @param nBins spot bins per time step (at least 2).
#' @param calibrationPaths simulated paths (at least 1).
#' @param mandatoryDates dates the time grid keeps besides its even steps, or
#'   `NULL` for the model's choice (see below).
#' @return A valid [HestonSLVMCParams-class] object.
#' @seealso [HestonSLVFDMParams()] for the Fokker-Planck calibration.
#' @export
#' @examples
#' HestonSLVMCParams()
#' HestonSLVMCParams(qmc = FALSE, calibrationPaths = 2^16)
HestonSLVMCParams <- function(qmc = TRUE, timeStepsPerYear = 182, nBins = 201,
                              calibrationPaths = 2^14, mandatoryDates = NULL) {
    mandatoryDates <- if (is.null(mandatoryDates)) as.Date(NA) else
        if (length(mandatoryDates) == 0) as.Date(character()) else
        sort(unique(checkDates(mandatoryDates, "mandatoryDates")), na.last = TRUE)
    new("HestonSLVMCParams", qmc = qmc, timeStepsPerYear = timeStepsPerYear,
        nBins = nBins, calibrationPaths = calibrationPaths, mandatoryDates = mandatoryDates)
}

nonNegative <- function(x) is.finite(x) && x >= 0
probability <- function(x) x > 0 && x < 1

setValidity("HestonSLVFDMParams", function(object) {
    problems <- slotProblems(object, Filter(function(rule) !unsetSlot(object, rule$slot), list(
        # The names the library maps (vocabulary()).
        choiceRule("greensAlgorithm", words("greensAlgorithm")),
        choiceRule("transformationType", words("transformationType")),
        choiceRule("fdmSchemeType", words("fdmScheme")),
        # Smaller spot grids are refused by QuantLib; 0 and 1 point crash it,
        # and so does a 1-point variance grid.
        countRule("xGrid", 11),
        countRule("vGrid", 2),
        countRule("tMaxStepsPerYear", 1),
        countRule("tMinStepsPerYear", 1),
        slotRule("tStepNumberDecay", nonNegative, "be non-negative"),
        # Without one, QuantLib leaves most of the leverage unwritten.
        countRule("predictionCorrectionSteps", 1),
        slotRule("x0Density", positive, "be positive"),
        slotRule("localVolEpsProb", function(x) x >= 0 && x <= 1, "lie in [0, 1]"),
        countRule("maxIntegrationIterations", 1),
        slotRule("vLowerEps", probability, "lie in (0, 1)"),
        slotRule("vUpperEps", probability, "lie in (0, 1)"),
        slotRule("vMin", nonNegative, "be non-negative"),
        slotRule("v0Density", nonNegative, "be non-negative"),
        slotRule("vLowerBoundDensity", nonNegative, "be non-negative"),
        slotRule("vUpperBoundDensity", nonNegative, "be non-negative"),
        slotRule("leverageFctPropEps", nonNegative, "be non-negative"))))
    if (isTRUE(problems) && isTRUE(object@tMinStepsPerYear > object@tMaxStepsPerYear)) {
        problems <- sprintf("slot \"tMinStepsPerYear\" must not exceed slot \"tMaxStepsPerYear\" (%s > %s)",
                            format(object@tMinStepsPerYear), format(object@tMaxStepsPerYear))
    }
    problems
})

setValidity("HestonSLVMCParams", function(object) {
    problems <- slotProblems(object, list(
        slotRule("qmc", kind = "flag"),
        countRule("timeStepsPerYear", 1),
        countRule("nBins", 2),
        # No paths at all crash QuantLib's calibration.
        countRule("calibrationPaths", 1)))
    dates <- if (.hasSlot(object, "mandatoryDates")) object@mandatoryDates
    if (isTRUE(problems) && !unsetSlot(object, "mandatoryDates") && anyNA(dates)) {
        problems <- "slot \"mandatoryDates\" must hold dates, not NA (a single NA leaves them to the model)"
    }
    problems
})

setMethod("show", "HestonSLVFDMParams", function(object) {
    cat("HestonSLVFDMParams: settings of the Fokker-Planck calibration\n")
    showSlots(object)
})

setMethod("show", "HestonSLVMCParams", function(object) {
    cat("HestonSLVMCParams: settings of the Monte Carlo calibration\n")
    showSlots(object)
})

showSlots <- function(object) {
    slots <- slotNames(object)
    values <- vapply(slots, function(s) {
        if (unsetSlot(object, s)) {
            if (s == "mandatoryDates") "chosen by the model: quoted maturities and the first days"
            else "chosen by the model's horizon"
        }
        else paste(format(slot(object, s)), collapse = " ")
    }, character(1))
    cat(sprintf("  %-*s %s\n", max(nchar(slots)), slots, values), sep = "")
    invisible(object)
}

# A slot that the model's R constructor fills: its one value is NA.
unsetSlot <- function(object, name) {
    .hasSlot(object, name) && length(slot(object, name)) == 1 && is.na(slot(object, name))
}

# The Fokker-Planck settings whose defaults depend on the horizon, and their
# values for a calibration over `years` (see HestonSLVFDMParams()).
fdmHorizonDefaults <- function(years) {
    list(tMinStepsPerYear = round(min(100, max(60, 140 - 40 * years))))
}

# Days from the reference date on which the Monte Carlo calibration steps
# daily by default.
mcDailyDays <- 30

# The part of a step later at which the Monte Carlo calibration reads the
# local volatility by default: each node's leverage from the middle of the
# step before it (see HestonSLVMCParams(), "The short end").
mcStepFraction <- 0.5
