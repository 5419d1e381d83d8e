# Fixtures of the calibrated SLV models. The Heston process satisfies Feller's
# condition: the benchmark process of helper-market.R (2 kappa theta well
# below sigma^2) makes the Fokker-Planck calibration unstable on small grids.

fellerProcess <- function(r = flatRate(0), q = flatRate(0)) {
    hestonProcess(r = r, q = q, kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5,
                  v0 = 0.04)
}

fdmParams <- function(xGrid = 51, vGrid = 51, ...) {
    settings <- modifyList(
        list(greensAlgorithm = "Gaussian", transformationType = "Log",
             fdmSchemeType = "ModifiedCraigSneyd", xGrid = xGrid, vGrid = vGrid,
             tMaxStepsPerYear = 200, tMinStepsPerYear = 25, tStepNumberDecay = 2,
             predictionCorrectionSteps = 2, x0Density = 0.1, localVolEpsProb = 1e-4,
             maxIntegrationIterations = 10000, vLowerEps = 1e-8, vUpperEps = 1e-8,
             vMin = 0, v0Density = 1, vLowerBoundDensity = 1, vUpperBoundDensity = 1,
             leverageFctPropEps = 1e-6),
        list(...))
    bySlotAssignment("HestonSLVFDMParams", settings)
}

mcParams <- function(qmc = TRUE, timeStepsPerYear = 100, nBins = 21,
                     calibrationPaths = 2048) {
    bySlotAssignment("HestonSLVMCParams",
                     list(qmc = qmc, timeStepsPerYear = timeStepsPerYear, nBins = nBins,
                          calibrationPaths = calibrationPaths))
}

# A calibrated model made directly from the module (with new()), of module
# class `name`, from today to `endDate`, on small grids.
moduleModel <- function(name, endDate, localVol) {
    params <- if (name == "HestonSLVFDMModel") fdmParams(21, 11) else
        mcParams(calibrationPaths = 256)
    methods::new(do.call("$", list(skarvelModule(), name)), today(), endDate, localVol,
                 fellerProcess(), params)
}

# The local volatility of fellerProcess() over 30 days, tabulated once per
# test run (it takes seconds).
fellerLocalVol30 <- local({
    surface <- NULL
    function() {
        if (is.null(surface))
            surface <<- HestonLocalVolSurface(today(), today() + 30, fellerProcess())
        surface
    }
})

# A local volatility function that counts its calls.
countingLocalVol <- function(vol = 0.2) {
    calls <- 0
    list(f = function(t, s) { calls <<- calls + 1; vol },
         calls = function() calls)
}

# Values of a function of (t, s) on a table of times and spots.
onGrid <- function(f, times, spots) {
    outer(times, spots, function(t, s) mapply(f, t, s))
}

blackScholesCall <- function(spot, strike, t, vol) {
    d1 <- (log(spot / strike) + vol^2 * t / 2) / (vol * sqrt(t))
    spot * pnorm(d1) - strike * pnorm(d1 - vol * sqrt(t))
}

# What a model was built from: its R constructor's inputs, with the settings
# it used.
modelInputs <- function(model) model[["inputs"]]
