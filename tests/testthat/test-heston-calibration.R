# Heston parameters fitted to implied volatility quotes.

parameterNames <- c("v0", "kappa", "theta", "sigma", "rho")
parametersOf <- function(process) {
    vapply(parameterNames, function(p) slot(process, p), numeric(1))
}

# Start values 30% away from the truth, alternately above and below.
thirtyPercentAway <- function(process) parametersOf(process) * c(1.3, 0.7, 1.3, 0.7, 0.7)

# Quotes of a known process at 1 month to 2 years, strikes out to two
# standard deviations.
knownQuotes <- function(process, days = c(30, 91, 182, 365, 730)) {
    strikes <- lapply(days, function(d) {
        width <- 0.25 * sqrt(d / 365)
        round(process@spot * exp(seq(-2, 1.5, length.out = 5) * width), 2)
    })
    hestonImpliedVolQuotes(today(), today() + days, strikes, process)
}

test_that("the parameters of quotes made by a Heston model are recovered", {
    # Each row: a process (Feller's condition holding or failing) and its rates
    # as the package takes them: numbers, a zero-rate curve, an R function;
    # the last at 1 and 2 weeks with a high vol of variance, where an
    # integration of the characteristic function without a control variate
    # misses by 0.003 vol points and the fit by 4e-3 in kappa.
    cases <- list(
        steep = list(process = steepProcess(), r = 0.02, q = 0.01),
        feller = list(process = HestonProcess(spot = 4500, kappa = 3, theta = 0.04,
                                              sigma = 0.4, rho = -0.6, v0 = 0.05,
                                              r = zeroRateCurve(c(0, 1, 2), c(0.03, 0.035, 0.04)),
                                              q = 0.015),
                      r = zeroRateCurve(c(0, 1, 2), c(0.03, 0.035, 0.04)), q = 0.015),
        functions = list(process = HestonProcess(spot = 100, kappa = 1.5, theta = 0.06,
                                                 sigma = 0.8, rho = -0.8, v0 = 0.03,
                                                 r = function(t) 0.02 + 0.005 * t,
                                                 q = function(t) 0.01),
                         r = function(t) 0.02 + 0.005 * t, q = function(t) 0.01),
        shortEnd = list(process = HestonProcess(spot = 100, kappa = 5, theta = 0.06,
                                                sigma = 1.2, rho = -0.8, v0 = 0.02, r = 0.01),
                        r = 0.01, q = 0, days = c(7, 14, 30, 91, 365)))
    for (name in names(cases)) {
        case <- cases[[name]]
        quotes <- if (is.null(case$days)) knownQuotes(case$process) else
            knownQuotes(case$process, case$days)
        fitted <- calibrateHeston(today(), quotes, spot = case$process@spot, r = case$r,
                                  q = case$q, start = thirtyPercentAway(case$process))
        expect_s4_class(fitted, "HestonProcess")
        expect_true(validObject(fitted))
        expect_lt(max(abs(parametersOf(fitted) - parametersOf(case$process))), 1e-3,
                  label = name)
        expect_identical(fitted@r, case$process@r, label = name)
    }
})

test_that("a process gives the spot, curves, start values and mixing factor", {
    truth <- steepProcess()
    start <- truth
    start@mixingFactor <- 0.5
    for (p in parameterNames) slot(start, p) <- thirtyPercentAway(truth)[[p]]
    fitted <- calibrateHeston(today(), knownQuotes(truth), hestonProcess = start)
    expect_lt(max(abs(parametersOf(fitted) - parametersOf(truth))), 1e-3)
    expect_identical(fitted@mixingFactor, 0.5)
    expect_identical(fitted@spot, truth@spot)
    expect_equal(attr(hestonFitReport(fitted), "fit")$start, thirtyPercentAway(truth))
})

test_that("the fit report gives the fitted model's implied volatilities", {
    # Quotes no Heston model fits exactly: a steep smile with a kink added.
    quotes <- steepQuotes()
    quotes$impliedVol <- quotes$impliedVol + 0.01 * abs(log(quotes$strike / 100))
    fitted <- calibrateHeston(today(), quotes, spot = 100, r = 0.02, q = 0.01)
    report <- hestonFitReport(fitted)
    expect_s3_class(report, "hestonFitReport")
    expect_s3_class(report, "repricingReport")
    expect_identical(report$strike, quotes$strike)
    # The model vols against the independent single-integral prices of the
    # fitted parameters.
    plain <- HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = fitted@kappa,
                           theta = fitted@theta, sigma = fitted@sigma, rho = fitted@rho,
                           v0 = fitted@v0)
    independent <- hestonImpliedVolQuotes(today(), unique(quotes$maturity),
                                          split(quotes$strike, quotes$maturity), plain)
    expect_lt(max(abs(report$modelVol - independent$impliedVol)), 1e-6)
    expect_equal(report$error, 100 * (report$modelVol - quotes$impliedVol))
    expect_gt(max(abs(report$error)), 0.01)
    forwards <- 100 * exp(0.01 * yearFraction(today(), quotes$maturity))
    expect_identical(report$optionType, ifelse(quotes$strike < forwards, "PUT", "CALL"))
    fit <- attr(report, "fit")
    expect_equal(fit$rmsError, sqrt(mean(report$error^2)))
    expect_equal(summary(report)$maxAbsError,
                 as.numeric(tapply(abs(report$error), report$maturity, max)))
    expect_output(print(report), "Heston fit to 18 quotes")
    expect_output(print(summary(report)), "Repricing under the fitted Heston model")
    expect_output(show(fitted), "fitted to 18 quotes: RMS error")
    expect_null(hestonFitReport(steepProcess()))
})

test_that("fixed parameters stay at their start values, weights follow their quotes", {
    truth <- steepProcess()
    quotes <- knownQuotes(truth)
    start <- thirtyPercentAway(truth)
    start[["kappa"]] <- truth@kappa
    fitted <- calibrateHeston(today(), quotes, spot = 100, r = 0.02, q = 0.01,
                              start = start, fixed = "kappa")
    expect_identical(fitted@kappa, truth@kappa)
    expect_lt(max(abs(parametersOf(fitted) - parametersOf(truth))), 1e-3)

    # On quotes no model fits, a heavy weight pulls its quote's error down;
    # a shuffled data frame with its weights shuffled alike fits the same.
    kinked <- steepQuotes()
    kinked$impliedVol <- kinked$impliedVol + 0.01 * abs(log(kinked$strike / 100))
    heavy <- ifelse(seq_len(nrow(kinked)) == 1, 100, 1)
    fit <- function(quotes, weights) {
        calibrateHeston(today(), quotes, spot = 100, r = 0.02, q = 0.01, weights = weights)
    }
    equal <- hestonFitReport(fit(kinked, NULL))
    weighted <- fit(kinked, heavy)
    expect_lt(abs(hestonFitReport(weighted)$error[1]), abs(equal$error[1]) / 2)
    shuffle <- rev(seq_len(nrow(kinked)))
    shuffled <- fit(as.data.frame(kinked)[shuffle, ], heavy[shuffle])
    expect_equal(parametersOf(shuffled), parametersOf(weighted), tolerance = 1e-10)
})

test_that("a parameter stopped by its bound is named in a warning", {
    quotes <- knownQuotes(steepProcess(), days = c(30, 91, 365))
    fit <- function(...) calibrateHeston(today(), quotes, spot = 100, r = 0.02, q = 0.01, ...)
    expect_warning(bounded <- fit(upper = c(kappa = 1.1)),
                   paste0("^calibrateHeston: kappa ended on its upper bound 1.1: the quotes ",
                          "would take it further; widen the bounds or fix it$"))
    expect_lte(bounded@kappa, 1.1)
    expect_warning(fit(upper = c(sigma = 0.5), lower = c(rho = -0.7), maxError = Inf),
                   "sigma ended on its upper bound 0.5, rho ended on its lower bound -0.7: the quotes would take them further")
    # Held there on purpose, or free inside its bounds: no warning.
    expect_no_warning(fit(upper = c(kappa = 1.1), start = c(kappa = 1.1), fixed = "kappa"))
    expect_no_warning(fit())
})

test_that("quotes the model cannot fit are refused with the fit's figures", {
    quotes <- knownQuotes(steepProcess())
    zigzag <- quotes
    zigzag$impliedVol <- zigzag$impliedVol + ifelse(seq_len(nrow(zigzag)) %% 2 == 0, 0.1, -0.05)
    expect_error(calibrateHeston(today(), zigzag, spot = 100, r = 0.02, q = 0.01),
                 paste0("the Heston model cannot fit these quotes: the best fit found misses ",
                        "them by [0-9.]+ vol points .* more than maxError = 3"))
    # Accepted when asked to accept any finite fit.
    loose <- calibrateHeston(today(), zigzag, spot = 100, r = 0.02, q = 0.01, maxError = Inf)
    expect_gt(attr(hestonFitReport(loose), "fit")$rmsError, 3)
    # An optimiser stopped early says so.
    expect_error(calibrateHeston(today(), quotes, spot = 100, r = 0.02, q = 0.01,
                                 maxEvaluations = 10, maxError = 1e-6),
                 "the optimiser stopped at maxEvaluations = 10", fixed = TRUE)
})

test_that("quotes dated in the past fit as today's do", {
    # Valued on the reference date, none of them is expired.
    truth <- steepProcess()
    past <- today() - 700
    quotes <- hestonImpliedVolQuotes(past, past + c(91, 365, 730, 1095),
                                     c(80, 90, 100, 110, 120), truth)
    fitted <- calibrateHeston(past, quotes, spot = 100, r = 0.02, q = 0.01)
    expect_lt(max(abs(parametersOf(fitted) - parametersOf(truth))), 1e-3)
    expect_identical(Skarvel:::quantLibEvaluationDate(), structure(NA_real_, class = "Date"))
})

test_that("argument slips are refused naming the argument", {
    quotes <- knownQuotes(steepProcess(), days = c(30, 91))
    fit <- function(...) {
        arguments <- list(referenceDate = today(), maturities = quotes, spot = 100)
        arguments[names(list(...))] <- list(...)
        conditionMessage(conditionOf(do.call(calibrateHeston, arguments)))
    }
    cases <- list(
        list(list(referenceDate = 45000), "^referenceDate must be a date"),
        list(list(spot = -1), "^spot must be a single positive number, not -1"),
        list(list(r = "0.02"), "^r must be a single finite number"),
        list(list(q = function(t) NA), "^q must return one finite number at every time"),
        list(list(start = c(kapa = 1)), "^start must be numbers named by some of v0, kappa"),
        list(list(start = c(rho = -1)), "^the start value of rho, -1, must lie within its bounds"),
        list(list(lower = c(sigma = 0)), "^the bounds of sigma leave the Heston model's domain"),
        list(list(upper = c(rho = 1.5)), "^the bounds of rho leave the Heston model's domain"),
        list(list(fixed = "vol"), "^fixed must be names of parameters among v0, kappa"),
        list(list(fixed = parameterNames), "^fixed holds every parameter"),
        list(list(weights = c(1, 2)), "^weights must be 10 positive finite numbers, one per quote"),
        list(list(weights = rep(-1, 10)), "^weights must be 10 positive finite numbers"),
        list(list(errorType = "vol"), "^errorType must be one of \"impliedVol\", \"relativePrice\", \"price\""),
        list(list(maxError = 0), "^maxError must be a positive number of vol points"),
        list(list(maxEvaluations = 2.5), "^maxEvaluations must be a whole number from 10"),
        list(list(hestonProcess = 1), "^hestonProcess must be a HestonProcess object"),
        list(list(maturities = quotes[1:4, ]), "^4 quotes cannot determine 5 free parameters"),
        list(list(maturities = data.frame(maturity = today() + 30, strike = 100)),
             "needs the columns maturity, strike and impliedVol"))
    for (case in cases) {
        expect_match(do.call(fit, case[[1]]), case[[2]], info = names(case[[1]]))
    }
    expect_match(conditionMessage(conditionOf(calibrateHeston(today(), quotes))),
                 "give the spot and rate curves")
})

test_that("forged inputs to the native routine are refused without a crash", {
    outcome <- inChildProcess(function() {
        process <- HestonProcess()
        quotes <- list(days = c(30, 91, 182, 365, 730), strike = rep(100, 5),
                       impliedVol = rep(0.2, 5), weight = rep(1, 5))
        settings <- list(lower = rep(1e-4, 5), upper = rep(1, 5), fixed = rep(FALSE, 5),
                         errorType = "impliedVol", maxEvaluations = 100)
        call <- function(...) {
            a <- list(date = Sys.Date(), process = process, quotes = quotes,
                      settings = settings)
            a[names(list(...))] <- list(...)
            tryCatch(.Call("Skarvel_calibrateHeston", a$date, a$process, a$quotes,
                           a$settings, PACKAGE = "Skarvel"), error = conditionMessage)
        }
        c(noWeights = call(quotes = quotes[1:3]),
          badDays = call(quotes = modifyList(quotes, list(days = c(0, 91, 182, 365, 730)))),
          shortBounds = call(settings = modifyList(settings, list(lower = 1))),
          fewQuotes = call(quotes = lapply(quotes, `[`, 1:2)),
          errorType = call(settings = modifyList(settings, list(errorType = "x"))),
          notAProcess = call(process = 1))
    })
    expect_true(all(nzchar(outcome)))
    expect_match(outcome[["badDays"]], "days, strike, impliedVol and weight must be positive")
    expect_match(outcome[["shortBounds"]], "\"lower\" must hold 5 numbers")
    expect_identical(outcome[["errorType"]], "unknown error type")
    expect_match(outcome[["fewQuotes"]], "less functions \\(2\\) than available variables \\(5\\)")
    expect_match(outcome[["notAProcess"]], "S4")
})
