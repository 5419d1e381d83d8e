# The models as the R constructors return them: their vectorised leverage,
# the report of a failed calibration, the market a calibrated leverage knows,
# and a model saved and read back.

smileLocalVol <- function(t, s) 0.2 * (100 / s)^0.3

smallMCModel <- function(localVol = smileLocalVol, endDate = today() + 30,
                         process = fellerProcess()) {
    HestonSLVMCModel(today(), endDate, localVol, process, mcParams(calibrationPaths = 256))
}

# The named SLV pricers on small grids, each given a leverage and a process.
slvPricers <- list(
    vanilla = function(leverage, process = fellerProcess(), referenceDate = today())
        hestonSLVOptionPricer(referenceDate, 100, maturityDate = today() + 30,
                              hestonProcess = process, leverageFct = leverage, tGrid = 10,
                              xGrid = 40, vGrid = 10),
    barrier = function(leverage, process = fellerProcess(), referenceDate = today())
        hestonSLVBarrierPricer(referenceDate, barrier = 80, barrierType = "DOWNOUT",
                               strike = 100, maturityDate = today() + 30,
                               hestonProcess = process, leverageFct = leverage, tGrid = 10,
                               xGrid = 40, vGrid = 10),
    doubleNoTouch = function(leverage, process = fellerProcess(), referenceDate = today())
        hestonSLVDoubleNoTouchBarrierPricer(referenceDate, barrierLo = 80, barrierHi = 120,
                                            maturityDate = today() + 30,
                                            hestonProcess = process, leverageFct = leverage,
                                            tGrid = 20, xGrid = 40, vGrid = 10),
    forwardStart = function(leverage, process = fellerProcess(), referenceDate = today())
        hestonSLVForwardOptionPricer(referenceDate, resetDate = today() + 10,
                                     maturityDate = today() + 30, nPaths = 16,
                                     hestonProcess = process, leverageFct = leverage))

test_that("a model's leverage is vectorised in t and s and equals the module's, point by point", {
    model <- smallMCModel()
    lev <- model$leverageFunction
    t <- c(0, 0.02, 0.05, 0.2)
    s <- c(1, 80, 100, 1e4)
    # The module's method, on an equal instance (the calibration is
    # deterministic), takes one point a call.
    native <- moduleModel("HestonSLVMCModel", today() + 30, smileLocalVol)$leverageFunction
    pointwise <- mapply(native, t, s)
    expect_true(all(is.finite(pointwise)))
    expect_identical(lev(t, s), pointwise)
    expect_identical(lev(0.02, s), mapply(native, 0.02, s))
    expect_identical(lev(t, 100), mapply(native, t, 100))
    expect_identical(lev(numeric(0), 100), numeric(0))
    expect_identical(lev(-0.1, c(90, 100)), c(NaN, NaN))
    expect_error(lev(1:3, 1:2), "t and s must each have length 1 or one common length")
    expect_error(lev("0.1", 100), "t must be numbers")
    # the surface's local volatility likewise
    surface <- fellerLocalVol30()
    expect_identical(surface$localVol(0.05, c(90, 100, 110)),
                     vapply(c(90, 100, 110), function(x) surface$localVol(0.05, x), numeric(1)))
    expect_identical(leverageSurface(model, c(0.02, 0.05), c(90, 110)),
                     matrix(mapply(native, c(0.02, 0.05, 0.02, 0.05), c(90, 90, 110, 110)), 2, 2,
                            dimnames = list(c("0.02", "0.05"), c("90", "110"))))
})

test_that("models are plain S3 objects: nothing is patched into instances or set at load", {
    model <- smallMCModel()
    expect_s3_class(model, c("HestonSLVMCModel", "calibratedSLVModel", "skarvelModel"),
                    exact = TRUE)
    expect_s3_class(fellerLocalVol30(), c("HestonLocalVolSurface", "skarvelModel"), exact = TRUE)
    for (name in c("HestonSLVFDMModel", "HestonSLVMCModel", "HestonLocalVolSurface")) {
        className <- paste0("Rcpp_", name)
        expect_false(methods::existsMethod("show", className), label = className)
        expect_true(methods::existsMethod("initialize", className), label = className)
    }
    # An instance made with new() keeps the module's own scalar method.
    instance <- moduleModel("HestonSLVMCModel", today() + 30, smileLocalVol)
    expect_s4_class(instance$leverageFunction, "refMethodDef")
    expect_identical(class(conditionOf(instance$leverageFunction(c(0.1, 0.2), 100)))[1],
                     "Rcpp::not_compatible")
    expect_error(model$leverageFunction <- function(t, s) 1, "cannot be changed")
    printed <- capture.output(print(asLeverageFunction(model)))
    expect_match(printed[1], paste0("^Leverage L\\(t, s\\) of the HestonSLVMCModel calibrated by ",
                                    "Monte Carlo, ", today(), " to ", today() + 30))
    expect_match(printed[2], paste0("calibrated on ", today(), " with spot 100, v0 0.04, kappa 1, ",
                                    "theta 0.04, sigma 0.3, rho -0.5, mixing factor 1"))
    expect_length(printed, 2)
    # A leverage of an instance made with new() knows no market.
    expect_output(print(asLeverageFunction(instance)), "made directly from the module")
})

test_that("a calibration QuantLib refuses is one R error with its message from every R entry", {
    # An end date on the reference date: the module's instance gives NaN.
    failed <- moduleModel("HestonSLVFDMModel", today(), smileLocalVol)
    expect_identical(failed$leverageFunction(0.1, 100), NaN)
    entries <- c(
        list(asLeverageFunction = asLeverageFunction,
             leverageSurface = function(m) leverageSurface(m, c(0.01, 0.02), c(90, 110)),
             leverageTable = function(m) leverageTable(m, c(0, 0.02), c(90, 110)),
             summary = summary,
             priceBook = function(m) priceBook(data.frame(strike = 100,
                                                          maturityDate = today() + 30),
                                               fellerProcess(), leverage = m,
                                               leverageGrid = list(times = c(0, 0.1),
                                                                   spots = c(80, 120)),
                                               tGrid = 10, xGrid = 40, vGrid = 10)),
        slvPricers)
    for (entry in names(entries)) {
        error <- conditionOf(entries[[entry]](failed))
        expect_s3_class(error, "skarvelCalibrationError")
        expect_match(conditionMessage(error),
                     paste0("^HestonSLVFDMModel: the Fokker-Planck calibration of the leverage ",
                            "failed: reference date must be smaller than final calibration ",
                            "date\\. Check that endDate is after referenceDate"),
                     label = entry)
    }
    expect_identical(failed$leverageFunction(0.1, 100), NaN)
})

test_that("a failed calibration is not run again, entry by entry or point by point", {
    # A local volatility that turns NaN after a while: the input check
    # refuses it in the middle of the calibration.
    calls <- 0
    localVol <- function(t, s) {
        calls <<- calls + 1
        if (t > 0.02) NaN else 0.2
    }
    model <- smallMCModel(localVol)
    expected <- paste0("^HestonSLVMCModel: the Monte Carlo calibration of the leverage failed: ",
                       "the local volatility function returned NaN at t = 0\\.02")
    expect_error(model$leverageFunction(c(0.01, 0.02, 0.03), c(90, 100, 110)), expected)
    afterCalibration <- calls
    expect_gt(afterCalibration, 0)
    entries <- c(
        list(leverage = function(m) m$leverageFunction(0.01, 100),
             asLeverageFunction = asLeverageFunction,
             leverageSurface = function(m) leverageSurface(m, seq(0, 0.05, by = 0.01),
                                                           seq(80, 120, by = 5)),
             leverageTable = function(m) leverageTable(m, c(0, 0.02), c(90, 110)),
             print = print, summary = summary,
             repricingReport = function(m) repricingReport(m, fellerQuotes(days = 14,
                                                                            strikes = 100))),
        slvPricers)
    for (entry in names(entries)) {
        expect_error(entries[[entry]](model), expected, label = entry)
    }
    expect_equal(calls, afterCalibration)
})

test_that("a Fokker-Planck calibration to an Andreasen-Huge local volatility holds over two years", {
    # A volatility of 50%: over two years the calibration's spot grid outgrows
    # the strikes the Andreasen-Huge grid covers, where the calibration reads
    # the local volatility without extrapolation.
    process <- hestonProcess(kappa = 1, theta = 0.25, sigma = 0.5, rho = -0.5, v0 = 0.25)
    quotes <- hestonImpliedVolQuotes(today(), today() + c(30, 91), seq(85, 115, by = 5), process)
    surface <- localVolFromImpliedVols(today(), quotes, hestonProcess = process)
    model <- HestonSLVFDMModel(today(), today() + 730, surface$localVol, process,
                               fdmParams(31, 21, tMaxStepsPerYear = 20, tMinStepsPerYear = 10))
    leverage <- model$leverageFunction(c(0.5, 1, 2), 100)
    expect_true(all(leverage > 0.5 & leverage < 2))
    spots <- range(unlist(Skarvel:::calibratedLeverageGrid(model)$spots))
    expect_true(spots[1] < surface$strikeRange[1] && spots[2] > surface$strikeRange[2])
})

test_that("a calibrated leverage is refused with another market, naming what differs", {
    model <- smallMCModel()
    leverages <- list(model = model, leverage = asLeverageFunction(model),
                      table = leverageTable(model, times = c(0, 0.05, 0.1),
                                            spots = seq(60, 160, by = 10)))
    changes <- list(spot = 101, v0 = 0.05, kappa = 1.1, theta = 0.05, sigma = 0.35, rho = -0.4,
                    mixingFactor = 0.5)
    own <- fellerProcess()
    for (kind in names(leverages)) {
        for (slot in names(changes)) {
            other <- own
            methods::slot(other, slot) <- changes[[slot]]
            expect_error(slvPricers$vanilla(leverages[[kind]], other),
                         sprintf("%s %s there, %s here", slot,
                                 format(methods::slot(own, slot)), format(changes[[slot]])),
                         fixed = TRUE, label = paste(kind, slot))
        }
        expect_error(slvPricers$vanilla(leverages[[kind]], own, today() + 1),
                     sprintf("referenceDate %s there, %s here", today(), today() + 1),
                     fixed = TRUE)
    }
    other <- own
    other@kappa <- 2
    for (pricer in names(slvPricers)) {
        expect_error(slvPricers[[pricer]](model, other),
                     "leverage of the HestonSLVMCModel calibrated from .* kappa 1 there, 2 here",
                     label = pricer)
    }
    expect_warning(book <- priceBook(data.frame(strike = c(95, 105),
                                                maturityDate = today() + 30),
                                     other, leverage = model,
                                     leverageGrid = list(times = c(0, 0.1), spots = c(80, 120)),
                                     tGrid = 20, xGrid = 40, vGrid = 10),
                   "2 of 2 rows of the book failed")
    expect_match(book$error, "kappa 1 there, 2 here")
    # The rate functions are not compared; with its own process the leverage
    # prices as the same calibration read without its market; on purpose it
    # prices with another; a leverage made by hand is not checked.
    otherRates <- fellerProcess(r = flatRate(0.01))
    expect_true(is.finite(slvPricers$vanilla(model, otherRates)$value))
    for (kind in names(leverages)) {
        unchecked <- asLeverageFunction(leverages[[kind]], allowOtherMarket = TRUE)
        expect_null(attr(unchecked, "skarvelMarket"))
        expect_identical(slvPricers$vanilla(leverages[[kind]])$value,
                         slvPricers$vanilla(unchecked)$value)
        expect_true(is.finite(slvPricers$vanilla(unchecked, other)$value))
    }
    expect_equal(slvPricers$vanilla(model)$value,
                 slvPricers$vanilla(moduleModel("HestonSLVMCModel", today() + 30,
                                                smileLocalVol)$leverageFunction)$value,
                 tolerance = 1e-12)
    expect_true(is.finite(slvPricers$vanilla(function(t, s) 1, other)$value))
    expect_error(asLeverageFunction(model, allowOtherMarket = NA),
                 "allowOtherMarket must be TRUE or FALSE")
})

test_that("a model saved and read back in a new R session prices as the original", {
    calibrated <- smallMCModel(endDate = today() + 91)
    calibrated$leverageFunction(0, 100)
    uncalibrated <- smallMCModel()
    uncalibrated$leverageFunction # kept, standing for this session's instance
    file <- tempfile(fileext = ".rds")
    on.exit(unlink(file))
    saveRDS(list(calibrated = calibrated, uncalibrated = uncalibrated), file)
    points <- list(t = c(0, 0.01, 0.1, 0.13, 0.25, 1), s = c(1, 70, 100, 130, 1e4, 100))
    inSession <- function(models, process, points, today) {
        price <- function(leverage, process) list(
            vanilla = Skarvel::hestonSLVOptionPricer(today, c(90, 100, 110),
                                                     maturityDate = today + 91,
                                                     hestonProcess = process,
                                                     leverageFct = leverage,
                                                     tGrid = 20, xGrid = 50, vGrid = 20)$value,
            barrier = Skarvel::hestonSLVBarrierPricer(today, barrier = 80,
                                                      barrierType = "DOWNOUT", strike = 100,
                                                      maturityDate = today + 91,
                                                      hestonProcess = process,
                                                      leverageFct = leverage, tGrid = 20,
                                                      xGrid = 50, vGrid = 20)$value)
        leverage <- Skarvel::asLeverageFunction(models$calibrated)
        # Read natively: a function carrying the same data that cannot be
        # called back prices the same.
        native <- attributes(leverage)
        native <- do.call(structure, c(list(function(t, s) stop("called back")), native))
        list(prices = price(models$calibrated, process), native = price(native, process),
             kind = attr(leverage, "skarvelData")$kind,
             points = models$calibrated$leverageFunction(points$t, points$s),
             printed = utils::capture.output(print(models$calibrated)),
             refused = tryCatch(price(models$calibrated, Skarvel::HestonProcess()),
                                error = conditionMessage),
             again = models$uncalibrated$leverageFunction(0.05, c(90, 100)),
             againPointer = utils::capture.output(print(
                 attr(Skarvel::asLeverageFunction(models$uncalibrated), "skarvelData")$model)))
    }
    original <- inSession(list(calibrated = calibrated, uncalibrated = uncalibrated),
                          fellerProcess(), points, today())
    fresh <- callr::r(function(file, inSession, process, points, today) {
        library(Skarvel)
        inSession(readRDS(file), process, points, today)
    }, args = list(file = file, inSession = inSession, process = fellerProcess(),
                   points = points, today = today()),
    libpath = .libPaths())
    expect_identical(fresh$kind, "savedLeverage")
    expect_equal(fresh$prices, original$prices, tolerance = 1e-12)
    expect_identical(fresh$native, fresh$prices)
    expect_equal(fresh$points, original$points, tolerance = 1e-12)
    expect_match(fresh$printed, "read back from a file: its leverage is the saved calibrated grid",
                 all = FALSE)
    expect_match(fresh$refused, "kappa 1 there, 1.5768 here")
    # The model saved before its calibration calibrates again from its inputs.
    expect_identical(fresh$again, original$again)
    expect_false(fresh$againPointer == "<pointer: (nil)>")
})
