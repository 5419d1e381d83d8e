# Slips a user of the named interface makes, each of which the package once
# priced into a plausible wrong number, or refused with a QuantLib text that
# names nothing ("before"). Each must now be an error that names the
# argument, a warning beside the right result, or the right result.

slipMarket <- function() {
    list(process = HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1.5, theta = 0.04,
                                 sigma = 0.4, rho = -0.7, v0 = 0.04),
         maturity = today() + 182)
}

slipPricers <- function() {
    market <- slipMarket()
    list(
        vanilla = function(...) hestonSLVOptionPricer(
            ..., maturityDate = market$maturity, hestonProcess = market$process),
        atTheMoney = function(...) hestonSLVOptionPricer(
            strike = 100, ..., hestonProcess = market$process),
        blackScholes = function(...) bsDoubleNoTouchBarrierPricer(
            barrierLo = 80, barrierHi = 120, maturityDate = market$maturity, spot = 100, ...),
        forward = function(...) hestonSLVForwardOptionPricer(
            resetDate = today() + 91, maturityDate = market$maturity,
            hestonProcess = market$process, nPaths = 256, ...),
        moduleForward = function(leverage) skarvelModule()$hestonSLVForwardOptionPricer(
            today(), 1, today() + 91, "CALL", market$maturity, 256, market$process, leverage),
        doubleNoTouch = function(...) hestonSLVDoubleNoTouchBarrierPricer(
            ..., maturityDate = market$maturity, hestonProcess = market$process))
}

test_that("each slip is an error naming the argument, not the number it once priced", {
    p <- slipPricers()
    m <- slipMarket()$maturity
    cases <- list(
        list("leverageFct = -1", "0.4386 (a leverage of +1 gives 5.53)",
             function() p$vanilla(strike = 100, leverageFct = -1),
             "leverageFct must be positive: a leverage of -1 is not one"),
        list("leverageFct = 0", "4.96e-12 (zero volatility is worth about 0.49)",
             function() p$vanilla(strike = 100, leverageFct = 0),
             "leverageFct must be positive: a leverage of 0 is not one"),
        list("maturityDate = 0.5 (years)", "0: read as 1970-01-01, expired",
             function() p$atTheMoney(maturityDate = 0.5),
             "maturityDate must be a date (a Date, a POSIXct or a string such as \"2027-06-21\"), not the number 0.5"),
        list("strike = -5", "104.455",
             function() p$vanilla(strike = -5), "strike must be a finite number at or above 0, not -5"),
        list("xGrid = 2.5", "80.20", function() p$vanilla(strike = 100, xGrid = 2.5),
             "xGrid must be a whole number from 20 to 4294967295"),
        list("xGrid = 3", "14.99", function() p$vanilla(strike = 100, xGrid = 3),
             "xGrid must be a whole number from 20 to 4294967295"),
        list("tGrid = 0", "\"trying to roll back from -nan to 0\"",
             function() p$vanilla(strike = 100, tGrid = 0), "tGrid must be a whole number from 2"),
        list("bsDoubleNoTouchBarrierPricer volatility = -0.2", "0.6934",
             function() p$blackScholes(volatility = -0.2),
             "volatility must be a finite positive number, not -0.2"),
        list("bsDoubleNoTouchBarrierPricer volatility = 0",
             "\"serie did not converge sufficiently fast\"",
             function() p$blackScholes(volatility = 0),
             "volatility must be a finite positive number, not 0"),
        list("hestonSLVForwardOptionPricer moneyness = -1", "198.78",
             function() p$forward(moneyness = -1), "moneyness must be a finite positive number, not -1"),
        list("localVolFromImpliedVols vols = 20 (percents)", "a local volatility of 3, capped",
             function() localVolFromImpliedVols(today(), today() + c(91, 182), c(90, 100, 110),
                                                matrix(20, 2, 3), spot = 100),
             "vols 20 looks like a percent: volatilities are fractions (0.2 for 20%)"),
        list("maturityDate = as.Date(NA)", "\"Date's serial number (0) outside allowed range\"",
             function() p$atTheMoney(maturityDate = as.Date(NA)),
             "maturityDate is NA: there is no option to price"),
        list("a leverage returning NA", "\"Interval contains no more machine number\"",
             function() p$vanilla(strike = 100, leverageFct = function(t, s) if (s < 80) NA else 1),
             "the leverage function returned NA at t = "),
        list("a leverage returning Inf", "\"Interval contains no more machine number\"",
             function() p$vanilla(strike = 100,
                                  leverageFct = function(t, s) if (t > 0.25) Inf else 1),
             "the leverage function returned Inf at t = "),
        list("a forward-start leverage returning NaN", "a value of NaN",
             function() p$forward(leverageFct = function(t, s) if (t > 0.3) NaN else 1),
             "the leverage function returned NaN at t = "),
        list("the module's forward-start function, leverage NaN", "a value of NaN",
             function() p$moduleForward(function(t, s) if (t > 0.3) NaN else 1),
             "the leverage function returned NaN at t = "),
        list("a rate function returning NaN", "\"Interval contains no more machine number\"",
             function() hestonSLVOptionPricer(strike = 100, maturityDate = m,
                                              hestonProcess = HestonProcess(r = function(t) NaN)),
             "the rate function returned NaN at t = "),
        list("a dividend yield returning -Inf", "an error that names nothing",
             function() hestonSLVOptionPricer(
                 strike = 100, maturityDate = m,
                 hestonProcess = HestonProcess(q = function(t) if (t > 0.1) -Inf else 0)),
             "the dividend yield function returned -Inf at t = "),
        list("down-and-out barrier above the spot",
             "\"interpolation range is [4.70048, 5.32397] ... extrapolation not allowed\"",
             function() hestonSLVBarrierPricer(barrier = 110, barrierType = "DOWNOUT",
                                               strike = 100, maturityDate = m,
                                               hestonProcess = slipMarket()$process),
             "a down-and-out barrier of 110 is at or above the spot 100: the option is knocked out at the start"),
        list("barrierLo > barrierHi", "\"end must be large than start\"",
             function() p$doubleNoTouch(barrierLo = 120, barrierHi = 80),
             "barrierLo must be below barrierHi, not 120 and 80"),
        list("barrierLo = NA", "\"end must be large than start\"",
             function() p$doubleNoTouch(barrierLo = NA, barrierHi = 120),
             "barrierLo is NA: there is no option to price"))
    for (case in cases) {
        expect_error(case[[3]](), case[[4]], fixed = TRUE,
                     info = sprintf("%s (before: %s)", case[[1]], case[[2]]))
    }
})

test_that("dates in any usual form price alike; an expired option warns", {
    p <- slipPricers()
    m <- slipMarket()$maturity
    # before: "Date's serial number (0) outside allowed range" and "not
    # compatible with requested type"
    byDate <- p$atTheMoney(maturityDate = m)
    expect_identical(p$atTheMoney(maturityDate = as.POSIXct(format(m), tz = "UTC")), byDate)
    expect_identical(p$atTheMoney(maturityDate = format(m)), byDate)
    expect_error(p$atTheMoney(maturityDate = "21/06/2027"), "maturityDate must be a date",
                 fixed = TRUE)
    # before: 0, silently
    expect_warning(expired <- p$atTheMoney(maturityDate = today() - 10),
                   "is not after referenceDate .*: expired, priced at 0")
    expect_identical(expired$value, 0)
    # before: 0, silently (a volatility of 20 is 2000%)
    expect_warning(p$blackScholes(volatility = 20), "volatility 20 looks like a percent")
})

test_that("an NA row is an NA result beside the other rows, with one warning", {
    p <- slipPricers()
    # before: the whole call failed: "strike (nan) is outside the curve domain"
    expect_warning(prices <- p$vanilla(strike = c(90, NA, 110)),
                   "NA in strike (row 2): those results are NA", fixed = TRUE)
    expect_true(all(is.na(prices[2, c("value", "delta", "gamma", "theta", "impliedVol")])))
    expect_identical(prices$value[c(1, 3)],
                     c(p$vanilla(strike = 90)$value, p$vanilla(strike = 110)$value))
    # an invalid value is an error for the whole call, naming its rows
    expect_error(p$vanilla(strike = c(90, -1, 110, -2)),
                 "strike must be a finite number at or above 0, not -1, -2 (rows 2, 4)",
                 fixed = TRUE)
})

test_that("a number is a constant local volatility of the calibrated models", {
    # before: "cannot convert to function"
    process <- slipMarket()$process
    params <- HestonSLVMCParams(nBins = 21, calibrationPaths = 512)
    byNumber <- HestonSLVMCModel(today(), today() + 30, 0.2, process, params)
    byFunction <- HestonSLVMCModel(today(), today() + 30, function(t, s) 0.2, process, params)
    expect_identical(byNumber$leverageFunction(0.05, 100),
                     byFunction$leverageFunction(0.05, 100))
    expect_error(HestonSLVMCModel(today(), today() + 30, -0.2, process, params),
                 "localVol must be positive: a local volatility of -0.2 is not one", fixed = TRUE)
    expect_error(HestonSLVMCModel(today(), 30, 0.2, process, params),
                 "endDate must be a date", fixed = TRUE)
    # a local volatility that is not finite ends the calibration with an error
    failing <- HestonSLVMCModel(today(), today() + 30, function(t, s) if (t > 0.02) NaN else 0.2,
                                process, params)
    expect_error(failing$leverageFunction(0.05, 100),
                 "the local volatility function returned NaN at t = ", fixed = TRUE)
})

test_that("the module's names keep the module's errors, first", {
    process <- slipMarket()$process
    # The named functions that share a module function's name report what the
    # module refuses with the module's error, before their own checks: here
    # an unknown word beside a bad volatility, a negative time, a process of
    # another class and a bad count beside a bad moneyness.
    calls <- list(
        list("bsDoubleNoTouchBarrierPricer",
             list(today(), 80, 120, 0, "KNOCKOUT", 100, "CALL", "NOPAYOFF", today() + 91, 100,
                  0, 0, -1)),
        list("bsDoubleNoTouchBarrierPricer",
             list(today(), 80, 120, 0, "KNOCKOUT", "100", "CALL", "CASHORNOTHING",
                  today() + 91, 100, 0, 0, 0)),
        list("hestonSLVForwardOptionPricer",
             list(today(), -1, today() - 1, "CALL", today() + 91, 16, process, function(t, s) 1)),
        list("hestonSLVForwardOptionPricer",
             list(today(), -1, today() + 30, "CALL", today() + 91, 16, HestonSLVMCParams(),
                  function(t, s) 1)),
        list("hestonSLVForwardOptionPricer",
             list(today(), -1, today() + 30, "CALL", today() + 91, -16, process,
                  function(t, s) 1)))
    for (call in calls) {
        named <- conditionOf(do.call(call[[1]], call[[2]]))
        own <- conditionOf(do.call(moduleMember(call[[1]]), call[[2]]))
        expect_identical(class(named), class(own), info = conditionMessage(own))
        expect_identical(conditionMessage(named), conditionMessage(own))
    }
})

test_that("the module's checks, asked without pricing, raise what a call of the module raises", {
    # Each argument of a valid call in turn twice, in a list or
    # an unknown word: where the checks refuse it, the module refuses it with
    # the same error; where they pass it, the module does not refuse its
    # conversion either (what they leave, pricing reads).
    entries <- fuzzEntries()
    ask <- function(name, args) .Call("Skarvel_checkModuleArguments", name, args,
                                      PACKAGE = "Skarvel")
    for (name in pricerNatives("module")) {
        args <- entries[[name]]$args
        expect_null(ask(name, args))
        for (a in names(args)) {
            twice <- if (is.atomic(args[[a]])) rep(args[[a]], 2) else list(args[[a]], args[[a]])
            for (bad in list(twice, list(args[[a]]), "NOWORD")) {
                call <- replace(args, a, list(bad))
                asked <- conditionOf(ask(name, call))
                own <- conditionOf(do.call(moduleMember(name), unname(call)))
                what <- sprintf("%s, %s = %s", name, a, deparse(bad)[1])
                if (is.null(asked)) {
                    expect_false(inherits(own, c("Rcpp::not_compatible", "Rcpp::not_s4")),
                                 info = what)
                } else {
                    expect_identical(class(asked), class(own), info = what)
                    expect_identical(conditionMessage(asked), conditionMessage(own), info = what)
                }
            }
        }
    }
    # The words, the process and the times of the two functions whose named
    # pricers share their names.
    forward <- entries$hestonSLVForwardOptionPricer$args
    for (call in list(replace(forward, "resetDate", list(today() - 1)),
                      replace(forward, "hestonProcess", list(HestonSLVMCParams())),
                      replace(forward, "optionType", list("CALLS")))) {
        asked <- conditionOf(ask("hestonSLVForwardOptionPricer", call))
        own <- conditionOf(do.call(moduleMember("hestonSLVForwardOptionPricer"), unname(call)))
        expect_false(is.null(asked))
        expect_identical(class(asked), class(own))
        expect_identical(conditionMessage(asked), conditionMessage(own))
    }
    expect_error(ask("hestonSLVTouchPricer", forward), "no pricing function")
})
