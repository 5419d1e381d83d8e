# Functions that the package makes from numbers, tables and calibrated models
# reach QuantLib as native curves and surfaces: the numbers must be those of
# calling the same functions back in R.

withoutRateData <- function(process) {
    process@r <- withoutData(process@r)
    process@q <- withoutData(process@q)
    process
}

dataProcess <- function(r, q) {
    HestonProcess(spot = 100, r = r, q = q, kappa = 1, theta = 0.04, sigma = 0.3,
                  rho = -0.5, v0 = 0.04)
}

smileLeverage <- function(t, s) 1 + 0.1 * t + 0.3 * log(s / 100)^2

# Each pricer on a small grid, with a leverage function of (t, s).
dataPricers <- list(
    vanilla = function(process, lev) hestonSLVOptionPricer(
        strike = 95, maturityDate = today() + 182, hestonProcess = process,
        leverageFct = lev, tGrid = 10, xGrid = 40, vGrid = 10),
    downAndOut = function(process, lev) hestonSLVBarrierPricer(
        barrier = 85, barrierType = "DOWNOUT", strike = 100, maturityDate = today() + 182,
        hestonProcess = process, leverageFct = lev, tGrid = 10, xGrid = 40, vGrid = 10),
    downAndIn = function(process, lev) hestonSLVBarrierPricer(
        barrier = 90, rebate = 1, barrierType = "DOWNIN", strike = 100,
        maturityDate = today() + 182, hestonProcess = process, leverageFct = lev,
        tGrid = 10, xGrid = 40, vGrid = 10),
    doubleNoTouch = function(process, lev) hestonSLVDoubleNoTouchBarrierPricer(
        barrierLo = 80, barrierHi = 125, maturityDate = today() + 182,
        hestonProcess = process, leverageFct = lev, tGrid = 20, xGrid = 40, vGrid = 10),
    forwardStart = function(process, lev) hestonSLVForwardOptionPricer(
        resetDate = today() + 60, maturityDate = today() + 182, nPaths = 64,
        hestonProcess = process, leverageFct = lev))

# Relative agreement: 1e-12 for values and Greeks, 1e-8 (the solver's
# accuracy) for implied volatilities.
expectSameResults <- function(native, calledBack, label) {
    for (entry in names(calledBack)) {
        tolerance <- if (entry == "impliedVol") 1e-8 else 1e-12
        expect_equal(native[[entry]], calledBack[[entry]], tolerance = tolerance,
                     label = sprintf("%s: %s", label, entry))
    }
}

test_that("every kind of data input prices as its function called back, in every pricer", {
    mcModel <- HestonSLVMCModel(today(), today() + 200, 0.2, dataProcess(0.02, 0.01),
                                mcParams(calibrationPaths = 512, nBins = 11))
    fdmModel <- HestonSLVFDMModel(today(), today() + 200, 0.2, dataProcess(0.02, 0.01),
                                  fdmParams(xGrid = 31, vGrid = 11))
    table <- leverageTable(smileLeverage, times = c(0, 0.25, 0.5, 1),
                           spots = seq(50, 200, by = 10))
    curves <- dataProcess(zeroRateCurve(c(0.1, 0.5, 2), c(0.01, 0.02, 0.03)),
                          zeroRateCurve(today() + c(30, 365), c(0.005, 0.012),
                                        referenceDate = today()))
    inputs <- list(
        list(name = "numbers", process = dataProcess(0.02, 0.01), leverage = 1.1),
        list(name = "zero curves and a leverage table", process = curves,
             leverage = table),
        list(name = "a one-time, one-spot table", process = dataProcess(0.02, 0),
             leverage = leverageTable(values = matrix(1.2), times = 0.5, spots = 100)),
        list(name = "a Monte Carlo model", process = dataProcess(0.02, 0.01),
             leverage = mcModel),
        list(name = "a Fokker-Planck model", process = dataProcess(0.02, 0.01),
             leverage = fdmModel))
    for (input in inputs) {
        lev <- asLeverageFunction(input$leverage)
        expect_false(is.null(attr(lev, "skarvelData")), label = input$name)
        for (pricer in names(dataPricers)) {
            price <- dataPricers[[pricer]]
            native <- price(input$process, lev)
            calledBack <- price(withoutRateData(input$process), withoutData(lev))
            expect_true(is.finite(native$value))
            expectSameResults(native, calledBack, sprintf("%s, %s", input$name, pricer))
        }
    }
})

test_that("both calibrations calibrate to data inputs as to their functions called back", {
    localVols <- list(
        constant = 0.2,
        hestonSurface = fellerLocalVol30(),
        grid = localVolFromGrid(c(0.05, 0.2), c(80, 100, 120),
                                rbind(c(0.26, 0.2, 0.18), c(0.24, 0.21, 0.19))))
    process <- dataProcess(zeroRateCurve(c(0, 0.5), c(0.01, 0.03)), 0.01)
    times <- c(0.02, 0.05, 0.08)
    spots <- c(70, 90, 100, 110, 130)
    calibrations <- list(
        FokkerPlanck = function(localVol, process)
            HestonSLVFDMModel(today(), today() + 30, localVol, process, fdmParams()),
        MonteCarlo = function(localVol, process)
            HestonSLVMCModel(today(), today() + 30, localVol, process,
                             mcParams(calibrationPaths = 1024)))
    for (name in names(calibrations)) {
        for (kind in names(localVols)) {
            localVol <- Skarvel:::asLocalVolFunction(localVols[[kind]])
            expect_false(is.null(attr(localVol, "skarvelData")))
            native <- leverageSurface(calibrations[[name]](localVol, process), times, spots)
            calledBack <- leverageSurface(
                calibrations[[name]](withoutData(localVol), withoutRateData(process)),
                times, spots)
            expect_true(all(is.finite(native)))
            expect_equal(native, calledBack, tolerance = 1e-12,
                         label = sprintf("%s calibrated to a %s local volatility", name, kind))
        }
    }
})

test_that("a pricing or calibration with data inputs only makes no R call", {
    calls <- 0
    counted <- function(f, kind, ...) {
        force(f)
        # Set by hand: the package's own constructor takes known kinds only.
        forgedData(function(...) { calls <<- calls + 1; f(...) }, kind = kind, ...)
    }
    process <- dataProcess(counted(function(t) 0.02, "flatRate", rate = 0.02),
                           counted(function(t) 0.01, "zeroCurve", times = c(0, 1),
                                   rates = c(0.01, 0.01)))
    leverage <- counted(function(t, s) 1.1, "constantSurface", value = 1.1)
    for (price in dataPricers) price(process, leverage)
    model <- HestonSLVMCModel(today(), today() + 30,
                              counted(function(t, s) 0.2, "gridSurface", times = c(0, 1),
                                      spots = c(50, 150), values = matrix(0.2, 2, 2)),
                              process, mcParams(calibrationPaths = 256))
    dataPricers$vanilla(process, asLeverageFunction(model))
    expect_identical(calls, 0)

    # Unknown kinds, malformed data and a pointer that is no live model are
    # called back, with the function's own numbers.
    unknown <- counted(function(t, s) 1.1, "someFutureKind", value = 2)
    malformed <- counted(function(t, s) 1.1, "gridSurface", times = c(1, 0),
                         spots = c(50, 150), values = matrix(2, 2, 2))
    surface <- HestonLocalVolSurface(today(), today() + 30, dataProcess(0, 0))
    forged <- counted(function(t, s) 1.1, "calibratedModel", model = surface$.pointer)
    expected <- dataPricers$vanilla(process, 1.1)
    for (lev in list(unknown, malformed, forged)) {
        calls <- 0
        expect_identical(dataPricers$vanilla(process, lev), expected)
        expect_gt(calls, 0)
    }
})

test_that("data inputs saved and read back, or sent to a worker, price the same", {
    process <- dataProcess(zeroRateCurve(c(0.1, 1), c(0.01, 0.02)), 0.005)
    leverage <- asLeverageFunction(leverageTable(smileLeverage, times = c(0, 0.5, 1),
                                                 spots = seq(60, 160, by = 20)))
    localVol <- localVolFromGrid(c(0.1, 0.5), c(80, 120), rbind(c(0.25, 0.2), c(0.22, 0.2)))
    inputs <- list(process = process, leverage = leverage, localVol = localVol)
    price <- function(inputs, today) {
        list(vanilla = Skarvel::hestonSLVOptionPricer(
                 referenceDate = today, strike = 100, maturityDate = today + 182,
                 hestonProcess = inputs$process, leverageFct = inputs$leverage,
                 tGrid = 10, xGrid = 40, vGrid = 10),
             leverage = Skarvel::leverageSurface(
                 Skarvel::HestonSLVMCModel(today, today + 30, inputs$localVol,
                                           inputs$process,
                                           Skarvel::HestonSLVMCParams(calibrationPaths = 256,
                                                                      nBins = 11)),
                 c(0.02, 0.05), c(90, 110)))
    }
    here <- price(inputs, today())

    file <- tempfile(fileext = ".rds")
    on.exit(unlink(file), add = TRUE)
    saveRDS(inputs, file)
    restored <- readRDS(file)
    expect_identical(attr(restored$leverage, "skarvelData"), attr(leverage, "skarvelData"))
    expect_identical(price(restored, today()), here)

    oldPlan <- future::plan(future::multisession, workers = 1)
    on.exit(future::plan(oldPlan), add = TRUE)
    referenceDate <- today()
    onWorker <- future::value(future::future(price(inputs, referenceDate),
                                             packages = "Skarvel"))
    expect_identical(onWorker, here)
})

test_that("a calibrated model's leverage restored from a file is not followed, and prices from its grid", {
    outcome <- inChildProcess(function() {
        today <- Sys.Date()
        process <- HestonProcess(r = 0.02)
        model <- HestonSLVMCModel(today, today + 30, 0.2, process,
                                  HestonSLVMCParams(calibrationPaths = 256, nBins = 11))
        price <- function(leverage)
            hestonSLVOptionPricer(strike = 100, maturityDate = today + 30,
                                  hestonProcess = process, leverageFct = leverage,
                                  tGrid = 5, xGrid = 20, vGrid = 5)$value
        leverage <- asLeverageFunction(model)
        file <- tempfile(fileext = ".rds")
        saveRDS(leverage, file)
        restored <- readRDS(file)
        # Its pointer is empty: the pricer calls the function back, which
        # reads the model's grid saved with it.
        c(pointer = capture.output(print(attr(restored, "skarvelData")$model)),
          same = identical(price(restored), price(leverage)))
    })
    expect_identical(outcome, c(pointer = "<pointer: (nil)>", same = "TRUE"))
})
