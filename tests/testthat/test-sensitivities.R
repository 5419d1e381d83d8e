# Risk by bumping the quotes and the spot and recalibrating: slvRisk(). Flat
# quotes of 0.2 at 30, 91 and 182 days; pure local volatility priced on
# 50 time steps and 200 spot points, SLV calibrated on a 51 x 51
# Fokker-Planck grid.

flatQuotes <- function() {
    impliedVolQuotes(today() + rep(c(30, 91, 182), each = 5),
                     rep(c(80, 90, 100, 110, 125), 3), 0.2)
}

riskProcess <- function() {
    HestonProcess(r = 0.02, q = 0.01, kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5,
                  v0 = 0.04, mixingFactor = 0.5)
}

smallFdmParams <- function() HestonSLVFDMParams(xGrid = 51, vGrid = 51, tMaxStepsPerYear = 100)

# Black-Scholes value and vega, with the rates of riskProcess().
blackScholes <- function(strike, t, type, vol = 0.2, spot = 100, r = 0.02, q = 0.01) {
    d1 <- (log(spot / strike) + (r - q + vol^2 / 2) * t) / (vol * sqrt(t))
    d2 <- d1 - vol * sqrt(t)
    sign <- ifelse(type == "CALL", 1, -1)
    list(value = sign * (spot * exp(-q * t) * pnorm(sign * d1) -
                             strike * exp(-r * t) * pnorm(sign * d2)),
         delta = sign * exp(-q * t) * pnorm(sign * d1),
         vega = spot * exp(-q * t) * dnorm(d1) * sqrt(t),
         vanna = -exp(-q * t) * dnorm(d1) * d2 / vol)
}

test_that("under pure local volatility from a flat surface the figures are Black-Scholes's", {
    # Measured: vegas within 0.6% of Black-Scholes (10.541, 19.857, 13.576
    # against 10.494, 19.815, 13.497), deltas within 1.6e-3, values within
    # 4e-3, vannas within 0.045 (-1.106, 0.059, 1.280 against -1.082,
    # 0.050, 1.324); the vegas of the maturities add up to the parallel one within
    # 1.2%, and the quotes of 182 days move the 91-day options by 0.34% of
    # their vega at most.
    trades <- data.frame(strike = c(90, 100, 110), optionType = c("PUT", "CALL", "CALL"),
                         maturityDate = today() + 91, trade = c("a", "b", "c"))
    risk <- slvRisk(trades, flatQuotes(), riskProcess(), NULL, tGrid = 50, xGrid = 200,
                    vGrid = 5, vegaByMaturity = TRUE)
    expected <- blackScholes(trades$strike, 91 / 365, trades$optionType)
    expect_identical(risk[names(trades)], trades)
    expect_equal(risk$vega, expected$vega, tolerance = 0.015)
    expect_equal(risk$delta, expected$delta, tolerance = 0.03)
    expect_lt(max(abs(risk$vanna - expected$vanna)), 0.06)
    expect_lt(max(abs(risk$value - expected$value)), 0.01)
    byMaturity <- attr(risk, "vegaByMaturity")
    expect_identical(colnames(byMaturity), format(today() + c(30, 91, 182)))
    expect_lt(max(abs(byMaturity[, 3]) / risk$vega), 0.01)
    expect_equal(rowSums(byMaturity), risk$vega, tolerance = 0.02)
    roads <- attr(risk, "roads")
    expect_identical(nrow(roads), 7L + 6L)
    expect_true(all(roads$seconds >= 0))
})

test_that("a down-and-out call's vega is positive with the barrier far, negative near it", {
    # Strike 90 over 91 days: measured under pure local volatility 10.9 at
    # barrier 70 (the vanilla's vega is 10.6) and -9.9 at 95.
    cases <- data.frame(params = c("local", "local", "SLV", "SLV"),
                        barrier = c(70, 95, 70, 95), sign = c(1, -1, 1, -1),
                        stringsAsFactors = FALSE)
    for (params in unique(cases$params)) {
        here <- cases[cases$params == params, ]
        trades <- data.frame(pricer = "hestonSLVBarrierPricer", barrier = here$barrier,
                             barrierType = "DOWNOUT", strike = 90,
                             maturityDate = today() + 91)
        risk <- slvRisk(trades, flatQuotes(), riskProcess(),
                        if (params == "SLV") smallFdmParams(), tGrid = 50, xGrid = 100,
                        vGrid = if (params == "SLV") 30 else 10)
        expect_identical(sign(risk$vega), here$sign,
                         label = paste(params, paste(format(risk$vega), collapse = " ")))
        expect_true(all(abs(risk$vega) > 2), label = params)
    }
})

test_that("every product gets its figures, each road calibrated and priced with progress", {
    old <- options(progressr.enable = TRUE)
    on.exit(options(old))
    trades <- data.frame(
        pricer = c("hestonSLVOptionPricer", "hestonSLVDoubleNoTouchBarrierPricer",
                   "hestonSLVForwardOptionPricer"),
        strike = c(100, NA, NA), barrierLo = c(NA, 90, NA), barrierHi = c(NA, 110, NA),
        resetDate = today() + c(NA, NA, 30), nPaths = c(NA, NA, 256),
        maturityDate = today() + 91)
    steps <- 0
    risk <- withCallingHandlers(
        slvRisk(trades, flatQuotes(), riskProcess(), smallFdmParams(), tGrid = 50,
                xGrid = 60, vGrid = 30),
        progression = function(p) if (identical(p$type, "update")) steps <<- steps + p$amount)
    expect_identical(steps, 7 + 7 * 3)
    figures <- c("value", "delta", "gamma", "vega", "vanna", "volga")
    expect_true(all(is.finite(as.matrix(risk[figures]))))
    # the double no-touch loses value with volatility, the call gains it
    expect_gt(risk$vega[1], 15)
    expect_lt(risk$vega[2], 0)
    # a forward-start at the money is nearly proportional to the spot
    expectWithin(risk$delta[3], risk$value[3] / 100, 0.1 * risk$value[3] / 100)
})

test_that("over two worker processes the figures are the sequential ones", {
    oldPlan <- future::plan(future::sequential)
    on.exit(future::plan(oldPlan), add = TRUE)
    trades <- data.frame(strike = c(95, 105), maturityDate = today() + 60)
    figures <- c("value", "delta", "gamma", "vega", "vanna", "volga")
    risk <- function() slvRisk(trades, flatQuotes(), riskProcess(), NULL, tGrid = 30,
                               xGrid = 60, vGrid = 5)
    # Each road calibrates its own leverage where it runs.
    calibrated <- function() slvRisk(trades, flatQuotes(), riskProcess(),
                                     HestonSLVFDMParams(xGrid = 31, vGrid = 21,
                                                        tMaxStepsPerYear = 50),
                                     tGrid = 20, xGrid = 40, vGrid = 10)
    sequential <- risk()
    calibratedSequential <- calibrated()
    future::plan(future::multisession, workers = 2)
    expect_identical(risk()[figures], sequential[figures])
    expect_identical(calibrated()[figures], calibratedSequential[figures])
    expect_true(all(is.finite(unlist(calibratedSequential[figures]))))
})

test_that("slips are refused before anything is calibrated, naming the argument", {
    trades <- data.frame(strike = 100, maturityDate = today() + 91)
    cases <- list(
        list(args = list(trades, flatQuotes(), riskProcess(), NULL, volBump = 0.2),
             message = "volBump must be a single number above 0 and below 0.2, not 0.2"),
        list(args = list(trades, flatQuotes(), riskProcess(), NULL, spotBump = -0.01),
             message = "spotBump must be a single number above 0 and below 0.5"),
        list(args = list(transform(trades, underlying = "A"), flatQuotes(), riskProcess()),
             message = "trades must be of the one underlying of hestonProcess"),
        list(args = list(trades, flatQuotes(), riskProcess(), params = mcParams, xGrid = 40),
             message = "params must be a HestonSLVFDMParams or a HestonSLVMCParams object"),
        list(args = list(trades, flatQuotes(), riskProcess(), NULL,
                         localVolSettings = list(nGrid = 100)),
             message = "localVolSettings: nGrid is no setting of the local volatility"),
        list(args = list(transform(trades, barrier = 90), flatQuotes(), riskProcess(), NULL),
             message = "column barrier is not an argument of hestonSLVOptionPricer (row 1)"),
        list(args = list(trades, flatQuotes()[0, ], riskProcess(), NULL),
             message = "quotes: there must be at least one quote"),
        list(args = list(trades, flatQuotes(), 1, NULL),
             message = "hestonProcess must be a HestonProcess object"))
    for (case in cases) {
        condition <- conditionOf(do.call(slvRisk, case$args))
        expect_s3_class(condition, "error")
        expect_true(startsWith(conditionMessage(condition), case$message),
                    label = conditionMessage(condition))
    }
    # a trade that fails on its roads fails alone
    book <- data.frame(strike = c(100, 100), optionType = c("CALL", "STRADDLE"),
                       maturityDate = today() + 91)
    expect_warning(risk <- slvRisk(book, flatQuotes(), riskProcess(), NULL, xGrid = 60,
                                   vGrid = 5),
                   "1 of 2 trades failed (row 2)", fixed = TRUE)
    expect_true(is.finite(risk$vega[1]) && is.na(risk$vega[2]))
    expect_match(risk$error[2], "^road base: unknown option type")
})
