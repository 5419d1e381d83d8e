# The mixing factor of the SLV dynamics: the slot "mixingFactor" scales the
# vol of variance of the calibrations and the SLV pricers. Calibrations on
# fellerProcess() (helper-models.R) over 30 days: Fokker-Planck grid 51 x 51,
# Monte Carlo 2048 paths; pricing grid tGrid 50, xGrid 100, vGrid 50. The
# tolerances below are those of these grids.

withFactor <- function(process, factor) {
    process@mixingFactor <- factor
    process
}

# An object of class HestonProcess as saved before the slot existed.
withoutFactorSlot <- function(process) {
    attr(process, "mixingFactor") <- NULL
    process
}

maturity30 <- function() today() + 30

# The leverage function calibrated to a flat local volatility of 0.2 with the
# given factor, one calibration per method and factor per test run.
flatVolLeverage <- local({
    cache <- list()
    function(method, factor) {
        key <- paste(method, factor)
        if (is.null(cache[[key]])) {
            process <- withFactor(fellerProcess(), factor)
            model <- if (method == "FDM") {
                HestonSLVFDMModel(today(), maturity30(), function(t, s) 0.2, process,
                                  fdmParams())
            } else {
                HestonSLVMCModel(today(), maturity30(), function(t, s) 0.2, process,
                                 mcParams())
            }
            cache[[key]] <<- model$leverageFunction
        }
        cache[[key]]
    }
})

# The double no-touch on 95 / 105 over 30 days: the finite-difference engine
# pays the payoff, so a cash-or-nothing call struck at 0 pays 1 wherever the
# spot ends.
doubleNoTouch30 <- function(process, leverage) {
    hestonSLVDoubleNoTouchBarrierPricer_(today(), 95, 105, 0, "KNOCKOUT", 0, "CALL",
                                         "CASHORNOTHING", maturity30(), process, leverage,
                                         50, 100, 50, 0, "Hundsdorfer")$value
}

test_that("with factor 1 every result is identical to an object saved without the slot", {
    unit <- fellerProcess()
    saved <- withoutFactorSlot(unit)
    expect_false(.hasSlot(saved, "mixingFactor"))
    expect_output(show(saved), "HestonProcess")
    end <- today() + 20
    skew <- function(t, s) 1 + 0.5 * (100 - s) / 100
    results <- function(process) {
        fdm <- HestonSLVFDMModel(today(), end, function(t, s) 0.2, process, fdmParams())
        mc <- HestonSLVMCModel(today(), end, function(t, s) 0.2, process,
                               mcParams(calibrationPaths = 512))
        list(fdm = onGrid(fdm$leverageFunction, c(5, 19) / 365, c(95, 100, 105)),
             mc = onGrid(mc$leverageFunction, c(5, 19) / 365, c(95, 100, 105)),
             vanilla = hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", end, process,
                                              skew, 20, 40, 20, 0, "ModifiedCraigSneyd"),
             # a knock-in with a rebate: knock-out, vanilla and rebate legs
             barrier = hestonSLVBarrierPricer_(today(), 95, 1, "DOWNIN", 100, "CALL", end,
                                               process, skew, 20, 40, 20, 0, "Hundsdorfer"),
             doubleNoTouch = hestonSLVDoubleNoTouchBarrierPricer_(
                 today(), 95, 105, 0, "KNOCKOUT", 0, "CALL", "CASHORNOTHING", end, process,
                 skew, 20, 40, 20, 0, "Hundsdorfer"),
             forward = hestonSLVForwardOptionPricer(today(), 1, today() + 5, "CALL", end, 256,
                                                    process, skew))
    }
    unitResults <- results(unit)
    expect_identical(results(saved), unitResults)
    # and the slot is read: half the vol of variance moves every result
    halfResults <- results(withFactor(unit, 0.5))
    for (name in names(unitResults))
        expect_false(identical(halfResults[[name]], unitResults[[name]]), label = name)
})

test_that("a factor outside (0, 1] is refused by every model and pricer, naming the slot", {
    end <- today() + 20
    entries <- list(
        fdm = function(p) HestonSLVFDMModel(today(), end, function(t, s) 0.2, p, fdmParams()),
        mc = function(p) HestonSLVMCModel(today(), end, function(t, s) 0.2, p, mcParams()),
        vanilla = function(p) hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", end, p,
                                                     unitLeverage, 20, 40, 20, 0, "Douglas"),
        barrier = function(p) hestonSLVBarrierPricer_(today(), 90, 0, "DOWNOUT", 100, "CALL",
                                                      end, p, unitLeverage, 20, 40, 20, 0,
                                                      "Douglas"),
        doubleNoTouch = function(p) hestonSLVDoubleNoTouchBarrierPricer_(
            today(), 90, 110, 0, "KNOCKOUT", 0, "CALL", "CASHORNOTHING", end, p,
            unitLeverage, 20, 40, 20, 0, "Hundsdorfer"),
        forward = function(p) hestonSLVForwardOptionPricer(today(), 1, today() + 5, "CALL",
                                                           end, 16, p, unitLeverage))
    # 0 would end in QuantLib's "division by zero"
    cases <- data.frame(factor = c(0, -0.25, 1.5, NaN, Inf, -Inf, NA),
                        shown = c("0", "-0.25", "1.5", "NaN", "Inf", "-Inf", "NA"))
    for (name in names(entries)) {
        for (i in seq_len(nrow(cases))) {
            condition <- conditionOf(entries[[name]](withFactor(fellerProcess(),
                                                                cases$factor[i])))
            expect_s3_class(condition, "error")
            expect_identical(conditionMessage(condition),
                             sprintf("slot \"mixingFactor\" must lie in (0, 1], not %s",
                                     cases$shown[i]),
                             label = paste(name, cases$shown[i]))
        }
    }
    text <- fellerProcess()
    slot(text, "mixingFactor", check = FALSE) <- "0.5"
    expect_error(entries$vanilla(text), "not compatible with requested type")
    expect_error(entries$fdm(withFactor(fellerProcess(), c(0.5, 1))),
                 "expecting a single value")
    # the session goes on: a factor just above 0 prices
    expect_true(is.finite(entries$vanilla(withFactor(fellerProcess(), 1e-3))$value))
})

test_that("HestonProcess() takes the factor, 1 by default, and refuses one outside (0, 1]", {
    expect_identical(HestonProcess()@mixingFactor, 1)
    expect_identical(new("HestonProcess")@mixingFactor, 1)
    expect_true(validObject(HestonProcess(mixingFactor = 1e-3)))
    for (factor in c(0, -0.5, 1.5, Inf)) {
        expect_error(HestonProcess(mixingFactor = factor),
                     sprintf("slot \"mixingFactor\" must lie in (0, 1], not %s", format(factor)),
                     fixed = TRUE)
    }
    for (factor in list(c(0.5, 1), NaN, NA_real_))
        expect_error(HestonProcess(mixingFactor = factor),
                     "slot \"mixingFactor\" must be a single number", fixed = TRUE)
    expect_output(show(HestonProcess(mixingFactor = 0.5)), "mixingFactor 0.5")
})

test_that("for each factor, vanillas under the calibrated leverage reprice the local volatility", {
    # Flat local volatility 0.2, strikes 95, 100, 105; measured: implied vols
    # within 1.4e-3 of 0.2 (Fokker-Planck) and 1.1e-3 (Monte Carlo), the
    # largest at factor 1.
    cases <- expand.grid(factor = c(0.05, 0.5, 1), method = c("FDM", "MC"),
                         stringsAsFactors = FALSE)
    tolerance <- c(FDM = 2.5e-3, MC = 3e-3)
    for (i in seq_len(nrow(cases))) {
        process <- withFactor(fellerProcess(), cases$factor[i])
        leverage <- flatVolLeverage(cases$method[i], cases$factor[i])
        for (strike in c(95, 100, 105)) {
            price <- hestonSLVOptionPricer_(today(), strike, "CALL", "EUROPEAN", maturity30(),
                                            process, leverage, 50, 100, 50, 0,
                                            "ModifiedCraigSneyd")
            label <- paste(cases$method[i], cases$factor[i], strike)
            expectWithin(price$impliedVol, 0.2, tolerance[[cases$method[i]]], label = label)
            expectWithin(price$value, blackScholesCall(100, strike, 30 / 365, 0.2), 0.02,
                         label = label)
        }
    }
})

test_that("as the factor shrinks, the double no-touch approaches the Black-Scholes price", {
    # Flat local volatility 0.2: the local volatility limit is Black-Scholes.
    # Measured on this grid: 0.25600, 0.25761, 0.26583 for factors 0.05, 0.5,
    # 1, against 0.25192 analytic; the grid alone puts the constant-volatility
    # double no-touch at 0.25606 (variance 0.04 held fixed, leverage 1).
    blackScholes <- bsDoubleNoTouchBarrierPricer(today(), 95, 105, 0, "KNOCKOUT", 100,
                                                 "CALL", "CASHORNOTHING", maturity30(),
                                                 100, 0, 0, 0.2)$value
    onThisGrid <- doubleNoTouch30(blackScholesLimit(0.04, r = 0, q = 0), unitLeverage)
    expectWithin(onThisGrid, blackScholes, 6e-3, label = "grid error")
    factors <- c(0.05, 0.5, 1)
    prices <- sapply(factors, function(factor) {
        doubleNoTouch30(withFactor(fellerProcess(), factor), flatVolLeverage("FDM", factor))
    })
    gaps <- abs(prices - blackScholes)
    expect_true(all(diff(gaps) > 0), label = paste(format(prices), collapse = " "))
    expectWithin(prices[1], blackScholes, 6e-3, label = "factor 0.05")
    expectWithin(prices[1], onThisGrid, 5e-4, label = "factor 0.05 on this grid")
    expect_gt(gaps[3], gaps[1] + 5e-3)
})

test_that("calibrated to its own local volatility with factor 1, the SLV model is the Heston model", {
    # Measured: |L - 1| below 3e-3 around the money; double no-touch 0.27346
    # under the calibrated leverage against 0.27258 at leverage 1.
    process <- fellerProcess()
    model <- HestonSLVFDMModel(today(), maturity30(), fellerLocalVol30()$localVol, process,
                               fdmParams())
    leverage <- model$leverageFunction
    expect_lt(max(abs(onGrid(leverage, c(7, 15, 29) / 365, c(96, 100, 104)) - 1)), 5e-3)
    expectWithin(doubleNoTouch30(process, leverage), doubleNoTouch30(process, unitLeverage),
                 2e-3)
})

test_that("the Heston local volatility surface ignores the factor", {
    surface <- HestonLocalVolSurface(today(), maturity30(), withFactor(fellerProcess(), 0.25))
    times <- c(7, 29) / 365
    spots <- c(90, 100, 110)
    expect_identical(onGrid(surface$localVol, times, spots),
                     onGrid(fellerLocalVol30()$localVol, times, spots))
})
