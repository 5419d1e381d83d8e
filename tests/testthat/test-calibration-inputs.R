# What the R constructors of the calibrated models hand the library: the
# settings chosen by horizon, the capped local volatility and, for Monte
# Carlo, the local volatility read half a step of the calibration's grid later.

# A process with almost no vol of variance: the leverage is the local
# volatility over 0.2.
quietProcess <- function() {
    HestonProcess(spot = 100, r = 0, q = 0, kappa = 1, theta = 0.04, sigma = 1e-3,
                  rho = 0, v0 = 0.04)
}

test_that("the Monte Carlo calibration sets each node's leverage from the local volatility in the middle of the step before it", {
    # 0.2 until day 10, 0.4 after: through the R constructor the leverage of
    # each node is the local volatility in the middle of the step before it
    # over 0.2; through the module's class, that of the node before.
    jump <- 10 / 365
    localVol <- function(t, s) if (t < jump) 0.2 else 0.4
    params <- HestonSLVMCParams(timeStepsPerYear = 52, nBins = 5, calibrationPaths = 256,
                                mandatoryDates = today() + c(3, 10, 20))
    model <- HestonSLVMCModel(today(), today() + 40, localVol, quietProcess(), params)
    model$leverageFunction(0, 100)
    grid <- Skarvel:::calibratedLeverageGrid(model)
    expect_equal(grid$times * 365, c(0, 3, 10, 20, 80 / 3, 100 / 3, 40),
                 tolerance = 1e-6)
    expect_identical(grid$times, Skarvel:::monteCarloCalibrationTimes(
        today(), today() + 40, model[["inputs"]]$params))
    atSpot <- grid$values[ceiling(nrow(grid$values) / 2), ]
    n <- length(grid$times)
    middles <- c(grid$times[2] / 2, (grid$times[-n] + grid$times[-1]) / 2)
    expect_equal(atSpot, ifelse(middles < jump, 1, 2), tolerance = 1e-3)
    native <- new(skarvelModule()$HestonSLVMCModel, today(), today() + 40, localVol,
                  quietProcess(), params)
    native$leverageFunction(0, 100)
    lagging <- .Call("Skarvel_calibratedLeverageGrid",
                     get(".pointer", envir = as.environment(native)), "HestonSLVMCModel",
                     PACKAGE = "Skarvel")$values
    expect_equal(lagging[ceiling(nrow(lagging) / 2), ],
                 ifelse(c(-1, grid$times[-n]) < jump, 1, 2), tolerance = 1e-3)
})

test_that("the Monte Carlo leverage reprices the wings of a steep one-week smile", {
    # The Andreasen-Huge local volatility of a steep smile moves fast over
    # the first days; read a whole step later, the calibrated leverage
    # prices both wings of the week low.
    quotes <- hestonImpliedVolQuotes(today(), today() + c(7, 14, 30),
                                     list(seq(92, 106, by = 2), seq(90, 108, by = 3),
                                          seq(86, 110, by = 4)), steepProcess())
    localVol <- localVolFromImpliedVols(today(), quotes, hestonProcess = steepProcess())$localVol
    week <- quotes[quotes$maturity == today() + 7, ]
    weekErrors <- function(model) {
        abs(repricingReport(model, quotes = week, xGrid = 200, vGrid = 50)$error)
    }
    model <- HestonSLVMCModel(today(), today() + 30, localVol, steepProcess(0.5),
                              HestonSLVMCParams())
    expect_lt(max(weekErrors(model)), 0.5)
    expect_lt(mean(weekErrors(model)), 0.25)
    params <- model[["inputs"]]$params
    wholeStep <- Skarvel:::stepAheadLocalVol(localVol, Skarvel:::monteCarloCalibrationTimes(
        today(), today() + 30, params))
    lateModel <- Skarvel:::skarvelModel(
        new(skarvelModule()$HestonSLVMCModel, today(), today() + 30, wholeStep,
            steepProcess(0.5), params), "HestonSLVMCModel",
        list(referenceDate = today(), endDate = today() + 30, localVol = wholeStep,
             hestonProcess = steepProcess(0.5), params = params))
    expect_gt(max(weekErrors(lateModel)), 0.5)
})

test_that("capped and step-ahead local volatilities calibrate natively as their functions called back", {
    base <- localVolFromGrid(c(0.02, 0.1), c(80, 100, 120),
                             rbind(c(0.5, 0.2, 0.18), c(0.3, 0.22, 0.2)))
    times <- c(0, 0.01, 0.03, 0.06, 0.1)
    adjusted <- list(capped = Skarvel:::cappedLocalVol(base, 0.25),
                     stepAhead = Skarvel:::stepAheadLocalVol(base, times),
                     halfStep = Skarvel:::stepAheadLocalVol(base, times, 0.5),
                     savedWithoutFraction = Skarvel:::stepAheadLocalVol(base, times),
                     both = Skarvel:::stepAheadLocalVol(Skarvel:::cappedLocalVol(base, 0.25),
                                                        times))
    expect_equal(adjusted$capped(0.02, c(80, 100)), c(0.25, 0.2))
    expect_equal(adjusted$stepAhead(c(0, 0.02, 0.2), 100), base(c(0.01, 0.04, 0.24), 100))
    expect_equal(adjusted$halfStep(c(0, 0.02, 0.2), 100), base(c(0.005, 0.03, 0.22), 100))
    # Data saved before the fraction existed reads a whole step later.
    attr(adjusted$savedWithoutFraction, "skarvelData")$fraction <- NULL
    for (kind in names(adjusted)) {
        f <- adjusted[[kind]]
        calibrate <- function(localVol) {
            model <- new(skarvelModule()$HestonSLVMCModel, today(), today() + 30, localVol,
                         fellerProcess(), mcParams(calibrationPaths = 512, nBins = 11))
            leverageSurface(model, c(0.01, 0.05), c(85, 100, 115))
        }
        native <- calibrate(f)
        expect_true(all(is.finite(native)))
        expect_equal(native, calibrate(withoutData(f)), tolerance = 1e-12, label = kind)
    }
})

test_that("a local volatility cap bites where the surface exceeds it, with a warning naming where", {
    spiking <- function(t, s) ifelse(t > 0.04 & s < 90, 3, 0.2)
    expect_warning(
        model <- HestonSLVMCModel(today(), today() + 30, spiking, fellerProcess(),
                                  mcParams(calibrationPaths = 1024), localVolCap = 0.5),
        paste0("HestonSLVMCModel: localVolCap 0.5 bites: the local volatility exceeds it at ",
               "[0-9]+ of [0-9]+ points from t = 0.04[0-9]* to 0.08[0-9]*, spot [0-9.]+ to 8[0-9.]+; ",
               "it reaches 3 at"))
    expect_warning(model$leverageFunction(0.06, 85), NA)
    expect_lt(max(Skarvel:::calibratedLeverageGrid(model)$values), 0.5 / 0.2 * 1.5)
    expect_output(print(model), "capped at 0.5, read half a time step later")
    expect_error(HestonSLVMCModel(today(), today() + 30, spiking, fellerProcess(), mcParams(),
                                  localVolCap = -1),
                 "localVolCap must be a single positive number, or NULL for none")
    # No warning where the surface stays below the cap.
    expect_warning(HestonSLVFDMModel(today(), today() + 30, 0.2, fellerProcess(), fdmParams(),
                                     localVolCap = 3), NA)
})

test_that("the health warning names a spiking local volatility as the cause", {
    model <- HestonSLVMCModel(today(), today() + 30, function(t, s) if (t > 0.05) 2 else 0.2,
                              fellerProcess(), mcParams())
    expect_warning(model$leverageFunction(0.01, 100),
                   paste0("The local volatility is the cause: it is 2 there, against ",
                          "sqrt\\(E\\[v \\| S\\]\\) = 0\\.[0-9]+ \\(the local volatility over the ",
                          "leverage\\).*see \\?HestonSLVMCModel for why \\(a spiking local ",
                          "volatility, localVolCap\\)"))
})

test_that("settings left unset are chosen by the horizon, and the model prints those it used", {
    defaults <- HestonSLVFDMParams()
    expect_true(is.na(defaults@tMinStepsPerYear))
    expect_output(show(defaults), "tMinStepsPerYear +chosen by the model's horizon")
    expect_output(show(HestonSLVMCParams()), "mandatoryDates +chosen by the model")
    for (years in c(0.25, 1, 3, 5)) {
        end <- today() + round(365 * years)
        model <- HestonSLVFDMModel(today(), end, 0.2, fellerProcess(), defaults)
        used <- model[["inputs"]]$params
        chosen <- Skarvel:::fdmHorizonDefaults(yearFraction(today(), end))
        for (slot in names(chosen)) expect_equal(slot(used, slot), chosen[[slot]])
        expect_true(validObject(used))
        expect_output(print(model), sprintf("grid 101 x 201 \\(spot x variance\\), %s to 8000 steps",
                                            format(chosen$tMinStepsPerYear)))
    }
    # Slots the user set are kept, and settings made with every slot are
    # handed on as they are.
    model <- HestonSLVFDMModel(today(), today() + 30, 0.2, fellerProcess(),
                               HestonSLVFDMParams(xGrid = 41, tMinStepsPerYear = 20))
    expect_equal(c(model[["inputs"]]$params@xGrid, model[["inputs"]]$params@tMinStepsPerYear),
                 c(41, 20))
    # More steps a year over short horizons, fewer (but twice the former 30)
    # from 2 years on.
    expect_equal(vapply(c(0.5, 1, 1.5, 2, 5), function(y)
        Skarvel:::fdmHorizonDefaults(y)$tMinStepsPerYear, numeric(1)), c(100, 100, 80, 60, 60))
    given <- fdmParams()
    expect_identical(HestonSLVFDMModel(today(), today() + 30, 0.2, fellerProcess(),
                                       given)[["inputs"]]$params, given)
})

test_that("the Fokker-Planck calibration's first steps reprice a 1-week smile", {
    # A flat 20% local volatility under a steep Heston process at mixing 0.5:
    # the first week's leverage reprices the flat vol. With the former start
    # (1,000 steps a year decaying at the rate 2) the 95% put missed by a
    # third of a vol point.
    process <- HestonProcess(spot = 100, r = 0.03, q = 0.015, kappa = 2, theta = 0.06,
                             sigma = 0.6, rho = -0.7, v0 = 0.03, mixingFactor = 0.5)
    quotes <- impliedVolQuotes(rep(today() + 7, 3), c(95, 100, 105), 0.2,
                               referenceDate = today())
    weekError <- function(params) {
        model <- HestonSLVFDMModel(today(), today() + 30, 0.2, process, params)
        abs(repricingReport(model, quotes = quotes, xGrid = 200, vGrid = 50)$error)
    }
    expect_lt(max(weekError(HestonSLVFDMParams(vGrid = 101))), 0.1)
    expect_gt(weekError(HestonSLVFDMParams(vGrid = 101, tMaxStepsPerYear = 1000,
                                           tStepNumberDecay = 2))[1], 0.25)
})

test_that("the Monte Carlo calibration's mandatory dates default to the quoted maturities and the first days", {
    surface <- localVolFromImpliedVols(today(), fellerQuotes(days = c(14, 45, 90)),
                                       hestonProcess = fellerProcess())
    model <- HestonSLVMCModel(today(), today() + 60, surface$localVol, fellerProcess(),
                              HestonSLVMCParams(calibrationPaths = 512, nBins = 11))
    expect_equal(as.numeric(model[["inputs"]]$params@mandatoryDates - today()),
                 c(1:30, 45))
    given <- as.Date(today() + c(5, 9))
    model <- HestonSLVMCModel(today(), today() + 60, surface$localVol, fellerProcess(),
                              HestonSLVMCParams(calibrationPaths = 512, mandatoryDates = given))
    expect_equal(model[["inputs"]]$params@mandatoryDates, given)
    expect_error(HestonSLVMCParams(mandatoryDates = c(today(), NA)), "mandatoryDates")
    expect_length(HestonSLVMCParams(mandatoryDates = as.Date(character()))@mandatoryDates, 0)
    # Settings made without the slot keep an empty list through the module;
    # settings saved before the slot existed calibrate half a step later too.
    expect_length(mcParams()@mandatoryDates, 0)
    saved <- mcParams(calibrationPaths = 256, nBins = 11)
    attr(saved, "mandatoryDates") <- NULL
    model <- HestonSLVMCModel(today(), today() + 30, 0.2, fellerProcess(), saved)
    expect_true(is.finite(model$leverageFunction(0.01, 100)))
    expect_output(print(model), "read half a time step later.*0 mandatory dates")
})
