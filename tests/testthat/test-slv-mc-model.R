# The Monte Carlo calibration: 30 days, 100 steps a year, 21 bins, 2048
# paths, on fellerProcess() (helper-models.R).

test_that("calibrating to the local volatility of the same Heston model gives a leverage near 1", {
    localVol <- fellerLocalVol30()$localVol
    model <- HestonSLVMCModel(today(), today() + 30, localVol, fellerProcess(), mcParams())
    leverage <- onGrid(model$leverageFunction, c(7, 15, 29) / 365, c(96, 100, 104))
    # measured: |L - 1| below 1e-2 around the money with 2048 Sobol paths
    expect_lt(max(abs(leverage - 1)), 2e-2)
})

test_that("vanillas priced with the calibrated leverage reprice a flat local volatility", {
    model <- HestonSLVMCModel(today(), today() + 30, function(t, s) 0.2, fellerProcess(),
                              mcParams())
    lev <- model$leverageFunction
    for (strike in c(95, 100, 105)) {
        price <- hestonSLVOptionPricer_(today(), strike, "CALL", "EUROPEAN", today() + 30,
                                        fellerProcess(), lev, 50, 100, 50, 0,
                                        "ModifiedCraigSneyd")
        # measured: implied vols 0.1998 to 0.2010, prices within 0.008
        expect_equal(price$impliedVol, 0.2, tolerance = 3e-3 / 0.2, label = strike)
        expect_lt(abs(price$value - blackScholesCall(100, strike, 30 / 365, 0.2)), 0.02,
                  label = strike)
    }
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

test_that("construction errors come in the order the settings are read", {
    noPaths <- mcParams()
    attr(noPaths, "calibrationPaths") <- NULL
    cases <- list(
        list(params = fdmParams(), process = fdmParams(), end = today() + 30,
             message = "Last parameter needs to be of type HestonSLVMCParams"),
        list(params = noPaths, process = fdmParams(), end = today() + 30,
             message = "no such slot"),
        list(params = mcParams(nBins = -1), process = fdmParams(), end = today() + 30,
             message = "expecting a count: a whole number from 0 to 4294967295"),
        list(params = mcParams(calibrationPaths = 0), process = fdmParams(), end = today() + 30,
             message = "calibrationPaths must be at least 1: the Monte Carlo calibration needs a simulated path"),
        list(params = mcParams(), process = fdmParams(), end = today() - 1,
             message = "Second parameter needs to be of type HestonProcess"),
        list(params = mcParams(), process = fellerProcess(), end = today() - 1,
             message = sprintf(paste("endDate %s is not after referenceDate %s: the calibration",
                                     "runs from the reference date to the end date"),
                               format(today() - 1), format(today()))))
    for (case in cases) {
        error <- conditionOf(HestonSLVMCModel(today(), case$end, function(t, s) 0.2,
                                              case$process, case$params))
        expect_identical(conditionMessage(error), case$message)
    }
})
