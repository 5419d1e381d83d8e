# The R interface: constructors and their validity, the named and vectorised
# pricers, leverage arguments, the grid local volatility and year fractions.

test_that("every constructor's defaults build a valid object that prints", {
    for (object in list(HestonProcess(), HestonSLVFDMParams(), HestonSLVMCParams())) {
        expect_true(validObject(object))
        expect_output(show(object), class(object))
    }
})

test_that("each validity rule refuses its bad value with a message naming the slot", {
    cases <- data.frame(
        constructor = c(rep("HestonProcess", 9), rep("HestonSLVFDMParams", 14),
                        rep("HestonSLVMCParams", 6)),
        slot = c("spot", "spot", "kappa", "theta", "sigma", "rho", "rho", "v0", "v0",
                 "greensAlgorithm", "transformationType", "fdmSchemeType", "xGrid",
                 "xGrid", "vGrid", "tMaxStepsPerYear", "tMinStepsPerYear",
                 "predictionCorrectionSteps", "localVolEpsProb", "maxIntegrationIterations",
                 "vLowerEps", "vUpperEps", "vMin",
                 "qmc", "timeStepsPerYear", "nBins", "nBins", "calibrationPaths",
                 "calibrationPaths"),
        stringsAsFactors = FALSE)
    values <- list(0, NaN, -1, 0, 0, 1.5, -1.01, 0, -0.01,
                   "gaussian", "log", "douglas", 10, 1, 1, 0, 0, 2.5, 1.5, 0, 0, 1, -1,
                   NA, 0, 1, 0, 0, 12.5)
    for (i in seq_len(nrow(cases))) {
        arguments <- stats::setNames(list(values[[i]]), cases$slot[i])
        expect_error(do.call(cases$constructor[i], arguments),
                     sprintf("slot \"%s\" must", cases$slot[i]), fixed = TRUE,
                     info = paste(cases$constructor[i], cases$slot[i]))
    }
    expect_error(HestonSLVFDMParams(tMinStepsPerYear = 50, tMaxStepsPerYear = 40),
                 "slot \"tMinStepsPerYear\" must not exceed", fixed = TRUE)
    expect_error(HestonProcess(spot = c(100, 101)), "slot \"spot\" must be a single number",
                 fixed = TRUE)
    expect_error(HestonProcess(r = "0.02"), "r must be a single finite number or a function")
})

test_that("the boundary values of the rules are accepted", {
    expect_true(validObject(HestonProcess(rho = -1)))
    expect_true(validObject(HestonProcess(rho = 1)))
    expect_true(validObject(HestonSLVFDMParams(xGrid = 11, vGrid = 2)))
    expect_true(validObject(HestonSLVMCParams(nBins = 2, calibrationPaths = 1)))
})

test_that("an object changed by slot assignment still reaches the library's own checks", {
    process <- HestonProcess()
    process@rho <- 1.5
    expect_error(validObject(process), "slot \"rho\"")
    error <- conditionOf(hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", today() + 30,
                                                process, function(t, s) 1, 20, 40, 10, 0,
                                                "Douglas"))
    expect_match(conditionMessage(error), ": invalid value$")
    # The named pricers refuse it first, with the validity message naming the slot.
    error <- conditionOf(hestonSLVOptionPricer(strike = 100, maturityDate = today() + 30,
                                               hestonProcess = process))
    expect_identical(conditionMessage(error), "slot \"rho\" must lie in [-1, 1], not 1.5")
})

test_that("numbers for r and q price exactly as constant-rate functions", {
    maturity <- today() + 182
    fromNumbers <- HestonProcess(r = 0.03, q = 0.01)
    fromFunctions <- HestonProcess(r = function(t) 0.03, q = function(t) 0.01)
    expect_equal(fromNumbers@r(0.7), 0.03)
    expect_identical(
        hestonSLVOptionPricer(strike = 95, maturityDate = maturity, hestonProcess = fromNumbers,
                              tGrid = 10, xGrid = 40, vGrid = 10),
        hestonSLVOptionPricer(strike = 95, maturityDate = maturity, hestonProcess = fromFunctions,
                              tGrid = 10, xGrid = 40, vGrid = 10))
})

test_that("the named pricer is the module's call with its defaults filled in", {
    maturity <- today() + 365
    process <- HestonProcess()
    named <- hestonSLVOptionPricer(strike = 100, maturityDate = maturity,
                                   hestonProcess = process)
    module <- hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", maturity, process,
                                     unitLeverage, 25, 100, 50, 0, "ModifiedCraigSneyd")
    expect_identical(as.list(named[names(module)]), module)
    # The default grid prices the benchmark call near its semi-analytic value
    # 5.785155450 (within 7e-4 on this grid).
    value <- hestonSLVOptionPricer(strike = 100, maturityDate = maturity,
                                   hestonProcess = process)$value
    expect_lt(abs(value - 5.785155450), 2e-3)
    expect_error(hestonSLVOptionPricer(strike = 100, hestonProcess = process),
                 "hestonSLVOptionPricer\\(\\) takes 12 arguments; missing: maturityDate")
})

test_that("vectorised pricing returns exactly what the single calls return, row by row", {
    process <- HestonProcess(r = 0.02)
    maturities <- today() + c(91, 182, 365)
    grid <- list(tGrid = 10, xGrid = 40, vGrid = 10)
    table <- do.call(hestonSLVOptionPricer,
                     c(list(strike = c(90, 100, 110), optionType = c("CALL", "PUT", "CALL"),
                            maturityDate = maturities, hestonProcess = process), grid))
    expect_s3_class(table, "data.frame")
    expect_named(table, c("strike", "optionType", "maturityDate", "value", "delta", "gamma",
                          "theta", "impliedVol"))
    expect_equal(table$maturityDate, maturities)
    for (i in 1:3) {
        single <- do.call(hestonSLVOptionPricer,
                          c(list(strike = table$strike[i], optionType = table$optionType[i],
                                 maturityDate = maturities[i], hestonProcess = process), grid))
        expect_identical(unlist(table[i, names(single), drop = FALSE]), unlist(single))
    }

    # One vectorised argument with the others recycled; the positional call of
    # the module's thirteen arguments still works.
    dnt <- bsDoubleNoTouchBarrierPricer(barrierLo = c(70, 80, 90), barrierHi = 120,
                                        maturityDate = today() + 91, spot = 100,
                                        dividendYield = 0.02, riskFreeRate = 0.05,
                                        volatility = 0.2)
    expect_equal(nrow(dnt), 3)
    expect_identical(dnt$value[2],
                     bsDoubleNoTouchBarrierPricer(today(), 80, 120, 0, "KNOCKOUT", 100, "CALL",
                                                  "CASHORNOTHING", today() + 91, 100, 0.02,
                                                  0.05, 0.2)$value)
    expect_true(all(diff(dnt$value) < 0))
    expect_error(bsDoubleNoTouchBarrierPricer(barrierLo = c(70, 80), barrierHi = c(110, 120, 130),
                                              maturityDate = today() + 91, spot = 100,
                                              volatility = 0.2),
                 "each must have length 1 or the same length")
})

test_that("a leverage is a function, a number or an object with a leverageFunction method", {
    leverage <- function(t, s) 1 + 0.2 * (s / 100 - 1)^2 + 0.05 * t
    environmentModel <- new.env()
    environmentModel$leverageFunction <- leverage
    StandIn <- setRefClass("LeverageStandIn", fields = list(surface = "function"),
                           methods = list(leverageFunction = function(t, s) surface(t, s)))
    referenceModel <- StandIn$new(surface = leverage)

    expect_identical(asLeverageFunction(leverage), leverage)
    expect_identical(asLeverageFunction(environmentModel), leverage)
    expect_equal(asLeverageFunction(referenceModel)(0.5, 120), leverage(0.5, 120))
    expect_equal(asLeverageFunction(1.2)(0.5, 120), 1.2)
    expect_error(asLeverageFunction("flat"), "the leverage must be a function")
    expect_error(asLeverageFunction(list(a = 1)), "the leverage must be a function")

    price <- function(leverageFct) {
        hestonSLVOptionPricer(strike = 100, maturityDate = today() + 182,
                              hestonProcess = HestonProcess(), leverageFct = leverageFct,
                              tGrid = 10, xGrid = 40, vGrid = 10)
    }
    byFunction <- price(leverage)
    expect_identical(price(referenceModel), byFunction)
    expect_identical(price(function(t, s) referenceModel$leverageFunction(t, s)), byFunction)
    expect_identical(price(1), price(unitLeverage))
})

test_that("the grid local volatility is exact at nodes, linear between them, flat outside", {
    times <- c(0.25, 0.5, 1)
    spots <- c(80, 100, 130)
    vols <- matrix(c(0.30, 0.22, 0.25,
                     0.26, 0.20, 0.21,
                     0.24, 0.19, 0.18), nrow = 3, byrow = TRUE)
    sigma <- localVolFromGrid(times, spots, vols)
    nodes <- expand.grid(i = 1:3, j = 1:3)
    expect_identical(sigma(times[nodes$i], spots[nodes$j]), vols[cbind(nodes$i, nodes$j)])
    # Midway between nodes: the mean of the two, or of the four around a cell.
    expect_equal(sigma(0.75, 100), (0.20 + 0.19) / 2)
    expect_equal(sigma(0.5, 115), (0.20 + 0.21) / 2)
    expect_equal(sigma(0.375, 90), mean(vols[1:2, 1:2]))
    # Linear along a line: equal steps give equal differences.
    expect_equal(diff(diff(sigma(0.6, c(100, 110, 120)))), 0)
    expect_identical(sigma(c(0, 2), c(50, 500)), c(vols[1, 1], vols[3, 3]))
    expect_identical(localVolFromGrid(1, c(80, 100), matrix(c(0.3, 0.2), 1))(c(0, 5), 90),
                     c(0.25, 0.25))
    expect_error(localVolFromGrid(times, rev(spots), vols), "spots must be finite and increasing")
    expect_error(localVolFromGrid(times, spots, vols[1:2, ]), "vols must be a 3 x 3 matrix")
    expect_error(localVolFromGrid(times, spots, -vols), "vols must be positive")
    # NA where t or s is NA, t and s recycled, the same numbers read back from a file.
    expect_identical(sigma(c(NA, 0.75), 100), c(NA, (0.20 + 0.19) / 2))
    expect_identical(sigma(0.375, c(90, NA)), c(mean(vols[1:2, 1:2]), NA))
    file <- tempfile(fileext = ".rds")
    saveRDS(sigma, file)
    expect_identical(readRDS(file)(c(0.3, 0.6, 0.9), 105), sigma(c(0.3, 0.6, 0.9), 105))
})

test_that("year fractions are Actual/365 Fixed and round-trip with dates", {
    from <- today()
    days <- c(0, 1, 91, 365, 366, 3650, -30)
    expect_equal(yearFraction(from, from + days), days / 365)
    expect_identical(dateFromYearFraction(from, yearFraction(from, from + days)), from + days)
    t <- c(0.25, 0.5, 1, 2.5)
    expect_equal(yearFraction(from, dateFromYearFraction(from, t)), round(t * 365) / 365)
    expect_equal(yearFraction(format(from), format(from + 73)), 0.2)
    # A day count is refused, as everywhere in the package.
    expect_error(yearFraction(as.numeric(from), as.numeric(from) + 73),
                 "^to must be a date .*not the number")
})

test_that("vectorised barrier and forward pricing returns exactly the single calls, row by row", {
    process <- HestonProcess(r = 0.02, q = 0.01)
    maturities <- today() + c(91, 182, 365)
    cases <- list(
        list(pricer = hestonSLVBarrierPricer,
             vectors = list(barrier = c(80, 90, 110), barrierType = c("DOWNOUT", "DOWNIN", "UPOUT"),
                            strike = c(95, 100, 100), maturityDate = maturities),
             common = list(hestonProcess = process, tGrid = 10, xGrid = 40, vGrid = 10)),
        list(pricer = hestonSLVDoubleNoTouchBarrierPricer,
             vectors = list(barrierLo = c(70, 80, 90), barrierHi = c(130, 120, 110),
                            maturityDate = maturities),
             common = list(hestonProcess = process, tGrid = 20, xGrid = 40, vGrid = 10)),
        list(pricer = hestonSLVForwardOptionPricer,
             vectors = list(moneyness = c(0.9, 1, 1.1), optionType = c("CALL", "PUT", "CALL"),
                            maturityDate = maturities),
             common = list(resetDate = today() + 30, nPaths = 16, hestonProcess = process)))
    for (case in cases) {
        table <- do.call(case$pricer, c(case$vectors, case$common))
        expect_s3_class(table, "data.frame")
        expect_equal(nrow(table), 3)
        for (i in 1:3) {
            row <- lapply(case$vectors, `[`, i)
            single <- do.call(case$pricer, c(row, case$common))
            expect_identical(table[i, names(case$vectors)], as.data.frame(row),
                             ignore_attr = TRUE)
            expect_identical(unlist(table[i, names(single), drop = FALSE]), unlist(single))
        }
    }
    # The double no-touch's defaults are the cash-or-nothing call struck at 0,
    # which pays 1 where no barrier was touched: below the discount factor,
    # falling as the barriers close in.
    dnt <- hestonSLVDoubleNoTouchBarrierPricer(barrierLo = c(70, 80, 90), barrierHi = 120,
                                               maturityDate = today() + 182,
                                               hestonProcess = process, tGrid = 20,
                                               xGrid = 50, vGrid = 20)
    expect_true(all(dnt$value > 0 & dnt$value < exp(-0.02 * 182 / 365)))
    expect_true(all(diff(dnt$value) < 0))
    # The positional calls of the module's own order still work.
    expect_identical(
        hestonSLVForwardOptionPricer(today(), 1, today() + 30, "CALL", today() + 91, 16,
                                     process, unitLeverage),
        hestonSLVForwardOptionPricer(resetDate = today() + 30, maturityDate = today() + 91,
                                     nPaths = 16, hestonProcess = process))
})

test_that("a calibrated model as the leverage prices as the function calling its method", {
    # A tiny Monte Carlo calibration to a flat local volatility of 0.25 over
    # 60 days: its leverage is far from 1, so a lost leverage would show.
    model <- HestonSLVMCModel(today(), today() + 60, function(t, s) 0.25, fellerProcess(),
                              mcParams(calibrationPaths = 512))
    byFunction <- function(t, s) model$leverageFunction(t, s)
    maturity <- today() + 60
    grid <- list(tGrid = 10, xGrid = 40, vGrid = 10)
    pricers <- list(
        vanilla = function(leverage) do.call(hestonSLVOptionPricer, c(list(
            strike = 100, maturityDate = maturity, hestonProcess = fellerProcess(),
            leverageFct = leverage), grid)),
        barrier = function(leverage) do.call(hestonSLVBarrierPricer, c(list(
            barrier = 90, barrierType = "DOWNOUT", strike = 100, maturityDate = maturity,
            hestonProcess = fellerProcess(), leverageFct = leverage), grid)),
        doubleNoTouch = function(leverage) do.call(hestonSLVDoubleNoTouchBarrierPricer, c(list(
            barrierLo = 85, barrierHi = 115, maturityDate = maturity,
            hestonProcess = fellerProcess(), leverageFct = leverage),
            utils::modifyList(grid, list(tGrid = 20)))),
        forward = function(leverage) hestonSLVForwardOptionPricer(
            resetDate = today() + 20, maturityDate = maturity, nPaths = 16,
            hestonProcess = fellerProcess(), leverageFct = leverage))
    for (name in names(pricers)) {
        fromModel <- pricers[[name]](model)
        expect_identical(fromModel, pricers[[name]](byFunction), label = name)
        expect_false(identical(fromModel$value, pricers[[name]](1)$value), label = name)
    }
})

test_that("a table of prices prints the inputs that vary beside the results", {
    prices <- bsDoubleNoTouchBarrierPricer(barrierLo = c(70, 80), barrierHi = 120,
                                           maturityDate = today() + 91, spot = 100,
                                           volatility = 0.2)
    printed <- capture.output(print(prices))
    expect_match(printed[1], "barrierLo +value")
    expect_false(any(grepl("barrierHi|maturityDate|strike", printed)))
    one <- bsDoubleNoTouchBarrierPricer(barrierLo = 70, barrierHi = 120,
                                        maturityDate = today() + 91, spot = 100,
                                        volatility = 0.2)
    expect_named(one, c("barrierLo", "barrierHi", "strike", "maturityDate", "value"))
    expect_identical(one$value, prices$value[1])
    expect_match(capture.output(print(one))[1], "^ +value$")
})
