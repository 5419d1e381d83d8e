# The Fokker-Planck calibration. Grid 51 x 51, 200 steps a year, 30 days, on
# fellerProcess() (helper-models.R).

test_that("calibrating to the local volatility of the same Heston model gives a leverage near 1", {
    localVol <- fellerLocalVol30()$localVol
    model <- HestonSLVFDMModel(today(), today() + 30, localVol, fellerProcess(), fdmParams())
    leverage <- onGrid(model$leverageFunction, c(7, 15, 29) / 365, c(96, 100, 104))
    # measured: |L - 1| below 3e-3 around the money on this grid
    expect_lt(max(abs(leverage - 1)), 5e-3)
})

test_that("vanillas priced with the calibrated leverage reprice a flat local volatility", {
    model <- HestonSLVFDMModel(today(), today() + 30, function(t, s) 0.2, fellerProcess(),
                               fdmParams())
    lev <- model$leverageFunction
    for (strike in c(95, 100, 105)) {
        price <- hestonSLVOptionPricer_(today(), strike, "CALL", "EUROPEAN", today() + 30,
                                        fellerProcess(), lev, 50, 100, 50, 0,
                                        "ModifiedCraigSneyd")
        # measured: implied vols 0.1987 to 0.1996, prices within 0.011
        expect_equal(price$impliedVol, 0.2, tolerance = 2.5e-3 / 0.2, label = strike)
        expect_lt(abs(price$value - blackScholesCall(100, strike, 30 / 365, 0.2)), 0.02,
                  label = strike)
    }
})

test_that("construction errors come in the order the settings are read", {
    good <- fdmParams()
    noSlot <- good
    attr(noSlot, "vMin") <- NULL
    textGrid <- good
    slot(textGrid, "xGrid", check = FALSE) <- "51"
    twoGrids <- good
    slot(twoGrids, "vGrid", check = FALSE) <- c(11, 21)
    cases <- list(
        list(params = mcParams(), process = mcParams(),
             message = "Last parameter needs to be of type HestonSLVFDMParams"),
        list(params = fdmParams(greensAlgorithm = "gaussian", transformationType = "log"),
             process = fellerProcess(), message = "unknown Greens function type"),
        list(params = fdmParams(transformationType = "log", fdmSchemeType = "douglas"),
             process = fellerProcess(), message = "unknown transformation type"),
        list(params = fdmParams(fdmSchemeType = "Douglas "), process = mcParams(),
             message = "unknown scheme type"),
        list(params = noSlot, process = mcParams(), message = "no such slot"),
        list(params = textGrid, process = fellerProcess(),
             message = "not compatible with requested type"),
        list(params = twoGrids, process = fellerProcess(),
             message = "expecting a single value"),
        list(params = fdmParams(xGrid = 1), process = mcParams(),
             message = "xGrid must be at least 2: the Fokker-Planck calibration needs a spot grid of 2 points or more"),
        list(params = good, process = mcParams(),
             message = "Second parameter needs to be of type HestonProcess"))
    for (case in cases) {
        error <- conditionOf(HestonSLVFDMModel(today(), today() + 30, function(t, s) 0.2,
                                               case$process, case$params))
        expect_identical(conditionMessage(error), case$message)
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
