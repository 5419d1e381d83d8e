# The Fokker-Planck (grid 51 x 51, 200 steps a year) and the Monte Carlo
# (100 steps a year, 21 bins, 2048 paths) calibrations over 30 days, on
# fellerProcess() (helper-models.R): one table of what both must do, then
# what each does alone.

calibrations <- list(
    # measured: |L - 1| below 3e-3 around the money; implied vols 0.1987 to
    # 0.1996, prices within 0.011
    HestonSLVFDMModel = list(params = fdmParams, nearOne = 5e-3, volTolerance = 2.5e-3),
    # measured: |L - 1| below 1e-2 around the money with 2048 Sobol paths;
    # implied vols 0.1998 to 0.2010, prices within 0.008
    HestonSLVMCModel = list(params = mcParams, nearOne = 2e-2, volTolerance = 3e-3))

for (name in names(calibrations)) {
    calibration <- calibrations[[name]]
    newModel <- function(localVol) get(name)(today(), today() + 30, localVol, fellerProcess(),
                                             calibration$params())

    test_that(paste(name, "calibrated to the local volatility of the same Heston model gives a leverage near 1"), {
        model <- newModel(fellerLocalVol30()$localVol)
        leverage <- onGrid(model$leverageFunction, c(7, 15, 29) / 365, c(96, 100, 104))
        expect_lt(max(abs(leverage - 1)), calibration$nearOne)
    })

    test_that(paste(name, "prices vanillas that reprice a flat local volatility"), {
        lev <- newModel(function(t, s) 0.2)$leverageFunction
        for (strike in c(95, 100, 105)) {
            price <- hestonSLVOptionPricer_(today(), strike, "CALL", "EUROPEAN", today() + 30,
                                            fellerProcess(), lev, 50, 100, 50, 0,
                                            "ModifiedCraigSneyd")
            expect_equal(price$impliedVol, 0.2, tolerance = calibration$volTolerance / 0.2,
                         label = strike)
            expect_lt(abs(price$value - blackScholesCall(100, strike, 30 / 365, 0.2)), 0.02,
                      label = strike)
        }
    })
}

test_that("construction errors come in the order the settings are read", {
    good <- fdmParams()
    noSlot <- good
    attr(noSlot, "vMin") <- NULL
    textGrid <- good
    slot(textGrid, "xGrid", check = FALSE) <- "51"
    twoGrids <- good
    slot(twoGrids, "vGrid", check = FALSE) <- c(11, 21)
    noPaths <- mcParams()
    attr(noPaths, "calibrationPaths") <- NULL
    fdm <- function(params, process, message)
        list(constructor = "HestonSLVFDMModel", params = params, process = process,
             end = today() + 30, message = message)
    mc <- function(params, process, message, end = today() + 30)
        list(constructor = "HestonSLVMCModel", params = params, process = process, end = end,
             message = message)
    cases <- list(
        fdm(mcParams(), mcParams(), "Last parameter needs to be of type HestonSLVFDMParams"),
        fdm(fdmParams(greensAlgorithm = "gaussian", transformationType = "log"),
            fellerProcess(), "unknown Greens function type"),
        fdm(fdmParams(transformationType = "log", fdmSchemeType = "douglas"), fellerProcess(),
            "unknown transformation type"),
        fdm(fdmParams(fdmSchemeType = "Douglas "), mcParams(), "unknown scheme type"),
        fdm(noSlot, mcParams(), "no such slot"),
        fdm(textGrid, fellerProcess(), "not compatible with requested type"),
        fdm(twoGrids, fellerProcess(), "expecting a single value"),
        fdm(fdmParams(xGrid = 1), mcParams(),
            "xGrid must be at least 2: the Fokker-Planck calibration needs a spot grid of 2 points or more"),
        fdm(good, mcParams(), "Second parameter needs to be of type HestonProcess"),
        mc(fdmParams(), fdmParams(), "Last parameter needs to be of type HestonSLVMCParams"),
        mc(noPaths, fdmParams(), "no such slot"),
        mc(mcParams(nBins = -1), fdmParams(),
           "expecting a count: a whole number from 0 to 4294967295"),
        mc(mcParams(calibrationPaths = 0), fdmParams(),
           "calibrationPaths must be at least 1: the Monte Carlo calibration needs a simulated path"),
        mc(mcParams(), fdmParams(), "Second parameter needs to be of type HestonProcess",
           end = today() - 1),
        mc(mcParams(), fellerProcess(),
           sprintf(paste("endDate %s is not after referenceDate %s: the calibration",
                         "runs from the reference date to the end date"),
                   format(today() - 1), format(today())), end = today() - 1))
    for (case in cases) {
        error <- conditionOf(get(case$constructor)(today(), case$end, function(t, s) 0.2,
                                                   case$process, case$params))
        expect_identical(conditionMessage(error), case$message, label = case$constructor)
    }
})

test_that("settings QuantLib cannot calibrate with are refused, and the session goes on", {
    # A 1-point variance grid crashed QuantLib with these settings (NaN with
    # others); no prediction-correction step left the leverage unwritten.
    outcome <- inChildProcess(function() {
        process <- HestonProcess(spot = 100, r = function(t) 0.03, q = function(t) 0.01,
                                 kappa = 1.5, theta = 0.04, sigma = 0.5, rho = -0.7, v0 = 0.04)
        params <- HestonSLVFDMParams(xGrid = 21, vGrid = 11, tMaxStepsPerYear = 20,
                                     tMinStepsPerYear = 10, maxIntegrationIterations = 10000)
        refusal <- function(slotName, value) {
            p <- params
            slot(p, slotName) <- value
            tryCatch(HestonSLVFDMModel(Sys.Date(), Sys.Date() + 90, function(t, s) 0.2,
                                       process, p)$leverageFunction(0.1, 100),
                     error = function(e) c(class(e)[1], conditionMessage(e)))
        }
        list(vGrid = refusal("vGrid", 1), steps = refusal("predictionCorrectionSteps", 0),
             rule = tryCatch(HestonSLVFDMParams(predictionCorrectionSteps = 0),
                             error = conditionMessage),
             after = HestonSLVFDMModel(Sys.Date(), Sys.Date() + 90, function(t, s) 0.2,
                                       process, params)$leverageFunction(0.1, 100))
    })
    expect_identical(outcome$vGrid, c("Rcpp::exception",
        "vGrid must be at least 2: the Fokker-Planck calibration needs a variance grid of 2 points or more"))
    expect_identical(outcome$steps, c("Rcpp::exception",
        "predictionCorrectionSteps must be at least 1: the Fokker-Planck calibration computes the leverage in these steps"))
    expect_match(outcome$rule, "slot \"predictionCorrectionSteps\" must be at least 1, not 0",
                 fixed = TRUE)
    expect_true(is.finite(outcome$after))
})

test_that("the calibration is deterministic for both random number sources", {
    leverageOf <- function(params) {
        model <- HestonSLVMCModel(today(), today() + 30, function(t, s) 0.2 + 0.001 * (100 - s),
                                  fellerProcess(), params)
        onGrid(model$leverageFunction, c(10, 20) / 365, c(95, 100, 105))
    }
    sobol <- leverageOf(mcParams(qmc = TRUE, calibrationPaths = 512))
    mersenne <- leverageOf(mcParams(qmc = FALSE, calibrationPaths = 512))
    expect_identical(leverageOf(mcParams(qmc = TRUE, calibrationPaths = 512)), sobol)
    expect_identical(leverageOf(mcParams(qmc = FALSE, calibrationPaths = 512)), mersenne)
    expect_false(identical(sobol, mersenne))
})


test_that("a fractional timeStepsPerYear is truncated before QuantLib sees it", {
    # Over 56 days 52 steps a year give 7.98 steps, 52.9 and 53 give 8.1:
    # 52.9 calibrates like 52, not like 53.
    leverageOf <- function(stepsPerYear) {
        model <- HestonSLVMCModel(today(), today() + 56, function(t, s) 0.2, fellerProcess(),
                                  mcParams(timeStepsPerYear = stepsPerYear,
                                           calibrationPaths = 512))
        onGrid(model$leverageFunction, c(10, 30, 50) / 365, c(95, 100, 105))
    }
    truncated <- leverageOf(52)
    expect_identical(leverageOf(52.9), truncated)
    expect_false(identical(leverageOf(53), truncated))
})
