# Forward-start options by quasi-Monte Carlo. Every path step calls the
# leverage once and each rate function twice, so the path counts and
# maturities stay small. The Sobol draws start afresh on each call: for fixed
# inputs the simulation error is a fixed number, and each tolerance below is
# stated against the error measured at its path count and maturity.

forwardPrice <- function(moneyness, resetDate, optionType, maturityDate, nPaths,
                         process, leverage = unitLeverage, referenceDate = today(),
                         pricer = hestonSLVForwardOptionPricer) {
    pricer(referenceDate, moneyness, resetDate, optionType,
                                 maturityDate, nPaths, process, leverage)
}

# A leverage that moves the price: 1.2 at the money, lower above the spot.
skewedLeverage <- function(t, s) 1.2 - 0.3 * (s / 100 - 1)

# Zero rate and dividend yield that move with time.
slopedRate <- function(t) 0.02 + 0.03 * t
slopedYield <- function(t) 0.04 - 0.02 * t
discountFactor <- function(rate, t) exp(-rate(t) * t)

test_that("a reset on the reference date prices the European option struck at moneyness x spot", {
    # 512 pairs over 91 days (12 steps): the value is within 0.015 of the
    # finite-difference price, the implied volatility within 0.001.
    process <- hestonProcess(r = flatRate(0.03), q = flatRate(0.01))
    cases <- data.frame(optionType = c("CALL", "PUT"), moneyness = c(1, 0.95))
    maturity <- today() + 91
    for (i in seq_len(nrow(cases))) {
        type <- cases$optionType[i]
        m <- cases$moneyness[i]
        forward <- forwardPrice(m, today(), type, maturity, 512, process, skewedLeverage)
        vanilla <- hestonSLVOptionPricer_(today(), 100 * m, type, "EUROPEAN", maturity,
                                          process, skewedLeverage, 100, 200, 100, 0,
                                          "Douglas")
        expectWithin(forward$value, vanilla$value, 0.04, label = paste(type, m))
        expectWithin(forward$impliedVol, vanilla$impliedVol, 0.003,
                     label = paste(type, m))
    }
})

test_that("forward-start call and put satisfy parity under time-dependent rates", {
    # C - P = S0 (Dq(T) - m Dq(tr) Dr(T) / Dr(tr)). With 512 pairs, reset at
    # 30 days and maturity at 91 days the residual measured 0.004.
    process <- hestonProcess(r = slopedRate, q = slopedYield)
    m <- 0.9
    call <- forwardPrice(m, today() + 30, "call", today() + 91, 512, process,
                         skewedLeverage)
    put <- forwardPrice(m, today() + 30, "Put", today() + 91, 512, process,
                        skewedLeverage)
    parity <- 100 * (discountFactor(slopedYield, 91 / 365) -
        m * discountFactor(slopedYield, 30 / 365) *
            discountFactor(slopedRate, 91 / 365) / discountFactor(slopedRate, 30 / 365))
    expectWithin(call$value - put$value, parity, 0.02, label = "call - put")
})

test_that("with almost no vol of variance the implied volatility is sqrt(v0)", {
    # v0 = theta and sigma = 1e-4 leave a constant variance; 256 pairs over a
    # 61-day forward period locate the volatility to within 0.003.
    cases <- data.frame(optionType = c("CALL", "PUT", "CALL"),
                        moneyness = c(1, 0.9, 1), v0 = c(0.04, 0.04, 0.09))
    for (i in seq_len(nrow(cases))) {
        v0 <- cases$v0[i]
        process <- hestonProcess(r = slopedRate, q = slopedYield, sigma = 1e-4,
                                 theta = v0, v0 = v0)
        result <- forwardPrice(cases$moneyness[i], today() + 30, cases$optionType[i],
                               today() + 91, 256, process)
        expectWithin(result$impliedVol, sqrt(v0), 0.006,
                     label = paste(cases$optionType[i], cases$moneyness[i], v0))
    }
})

test_that("the same inputs give the same value up to 950 time steps", {
    # 6800 days ask for 950 steps: 1900 Sobol dimensions, the most that
    # QuantLib's direction integers fix. Beyond that part of the sequence is
    # drawn afresh on each call.
    process <- hestonProcess()
    first <- forwardPrice(1, today() + 3400, "CALL", today() + 6800, 2, process)
    second <- forwardPrice(1, today() + 3400, "CALL", today() + 6800, 2, process)
    expect_identical(first, second)
    expect_true(is.finite(first$value))
})

test_that("terms QuantLib's forward option refuses leave the simulated value", {
    # The value stands, "impliedVol" is NaN. Where the terms have a closed
    # value, 64 pairs over 60 days reach it within 0.05.
    process <- hestonProcess(r = slopedRate, q = slopedYield)
    horizon <- 60 / 365
    forwardSpot <- 100 * discountFactor(slopedYield, horizon)
    cases <- list(
        list(what = "zero moneyness", moneyness = 0, reset = 30, maturity = 60,
             expected = forwardSpot),
        list(what = "negative moneyness", moneyness = -0.5, reset = 30, maturity = 60,
             expected = forwardSpot + 50 * discountFactor(slopedYield, 30 / 365) *
                 discountFactor(slopedRate, horizon) /
                 discountFactor(slopedRate, 30 / 365)),
        list(what = "reset on the maturity", moneyness = 0.9, reset = 60, maturity = 60,
             expected = 0.1 * forwardSpot),
        list(what = "reset after the maturity", moneyness = 0.9, reset = 60,
             maturity = 30, expected = NA))
    for (case in cases) {
        # the module's own function: the named one refuses a moneyness not above 0
        result <- forwardPrice(case$moneyness, today() + case$reset, "CALL",
                               today() + case$maturity, 64, process,
                               pricer = skarvelModule()$hestonSLVForwardOptionPricer)
        expect_true(is.nan(result$impliedVol), label = case$what)
        expect_true(is.finite(result$value), label = case$what)
        if (!is.na(case$expected))
            expectWithin(result$value, case$expected, 0.05, label = case$what)
    }
})

test_that("a reset before today gives the value of the same terms seen from today", {
    # Times count from the reference date, so shifting every date by 30 days
    # repeats the draws exactly. The named pricer values on its reference
    # date; the module's function judges the reset against today, and refuses
    # only the implied volatility.
    process <- hestonProcess(r = slopedRate, q = slopedYield)
    past <- forwardPrice(1, today() - 10, "CALL", today() + 30, 16, process,
                         referenceDate = today() - 30)
    present <- forwardPrice(1, today() + 20, "CALL", today() + 60, 16, process)
    expect_identical(past$value, present$value)
    expect_equal(past$impliedVol, present$impliedVol, tolerance = 1e-12)
    expect_true(is.finite(present$impliedVol))
    module <- forwardPrice(1, today() - 10, "CALL", today() + 30, 16, process,
                           referenceDate = today() - 30,
                           pricer = skarvelModule()$hestonSLVForwardOptionPricer)
    expect_identical(module$value, present$value)
    expect_true(is.nan(module$impliedVol))
})

test_that("the pricer's failures are R errors with their causes' messages", {
    process <- hestonProcess()
    d <- today()
    cases <- list(
        list(what = "no paths", call = function() forwardPrice(1, d + 30, "CALL", d + 60, 0, process),
             class = "QuantLib::Error", message = "empty sample set"),
        list(what = "reset before the reference date",
             call = function() forwardPrice(1, d - 1, "CALL", d + 60, 4, process),
             class = "QuantLib::Error", message = "negative times not allowed"),
        list(what = "maturity before the reference date",
             call = function() forwardPrice(1, d + 30, "CALL", d - 1, 4, process),
             class = "QuantLib::Error", message = "negative times not allowed"),
        list(what = "all dates equal, no time step",
             call = function() forwardPrice(1, d, "CALL", d, 4, process),
             class = "QuantLib::Error", message = "dimensionality must be greater than 0"),
        list(what = "more steps than Sobol dimensions",
             call = function() forwardPrice(1, d + 30, "CALL", d + 120 * 365, 4, process,
                                            referenceDate = d - 100 * 365),
             class = "QuantLib::Error", message = "exceeds the number of available"),
        list(what = "unknown option type (the named function forgives case and spaces)",
             call = function() forwardPrice(1, d + 30, "CALLS", d + 60, 4, process),
             class = "Rcpp::exception", message = "unknown option type"),
        list(what = "not a HestonProcess",
             call = function() forwardPrice(1, d + 30, "CALL", d + 60, 4,
                                            new("HestonSLVMCParams")),
             class = "Rcpp::exception",
             message = "Second parameter needs to be of type HestonProcess"),
        list(what = "negative path count",
             call = function() forwardPrice(1, d + 30, "CALL", d + 60, -1, process),
             class = "Rcpp::not_compatible", message = "expecting a count"),
        list(what = "error in the leverage",
             call = function() forwardPrice(1, d + 30, "CALL", d + 60, 4, process,
                                            function(t, s) stop("no leverage here")),
             class = "Rcpp::eval_error", message = "no leverage here"))
    for (case in cases) {
        # (a maturity of today also warns that the option has expired)
        condition <- conditionOf(suppressWarnings(case$call()))
        expect_s3_class(condition, case$class)
        expect_match(conditionMessage(condition), case$message, fixed = TRUE,
                     label = case$what)
    }
})

test_that("a call with an argument missing is refused before the module sees it", {
    expect_error(hestonSLVForwardOptionPricer(today(), 1, today() + 30, "CALL",
                                              today() + 60, 4),
                 "takes 9 arguments; missing: hestonProcess$")
})

test_that("the value and its standard error are the same to the last bit on 1, 2 and 3 threads", {
    # Data inputs (numbers, a leverage table, a calibrated model) may go to
    # threads. 700 pairs are three blocks, the last one short; a reset on the
    # reference date and a reset after it.
    process <- HestonProcess(r = 0.02, q = 0.01, kappa = 1.5, theta = 0.04, sigma = 0.4,
                             rho = -0.7, v0 = 0.04)
    table <- leverageTable(function(t, s) 1.1 - 0.2 * (s / 100 - 1), c(0, 0.5, 1),
                           c(60, 100, 160))
    cases <- expand.grid(reset = c(0, 45), leverage = c("number", "table"),
                         stringsAsFactors = FALSE)
    for (i in seq_len(nrow(cases))) {
        leverage <- if (cases$leverage[i] == "table") table else 1.2
        priced <- lapply(1:3, function(threads)
            hestonSLVForwardOptionPricer(moneyness = c(0.9, 1.1),
                                         resetDate = today() + cases$reset[i],
                                         maturityDate = today() + 120, nPaths = 700,
                                         hestonProcess = process, leverageFct = leverage,
                                         threads = threads))
        label <- paste(cases$reset[i], cases$leverage[i])
        expect_identical(priced[[2]], priced[[1]], label = label)
        expect_identical(priced[[3]], priced[[1]], label = label)
        expect_true(all(priced[[1]]$standardError > 0), label = label)
    }
    # The module's function, on one thread, gives the named function's value.
    modulePrice <- Skarvel:::moduleMember("hestonSLVForwardOptionPricer")(
        today(), 1.1, today() + 45, "CALL", today() + 120, 700, process,
        asLeverageFunction(table))
    expect_identical(modulePrice$value, hestonSLVForwardOptionPricer(
        moneyness = 1.1, resetDate = today() + 45, maturityDate = today() + 120, nPaths = 700,
        hestonProcess = process, leverageFct = table, threads = 3)$value)
})

test_that("with an R function as input the pricer stays on R's thread", {
    # 4 threads asked: the same value and the same R calls as on one thread,
    # in a child process, as a call of R from another thread could crash it.
    counts <- inChildProcess(function() {
        calls <- 0
        leverage <- function(t, s) { calls <<- calls + 1; 1.1 - 0.2 * (s / 100 - 1) }
        process <- HestonProcess(r = function(t) 0.02, q = 0.01)
        price <- function(threads) {
            calls <<- 0
            priced <- hestonSLVForwardOptionPricer(resetDate = Sys.Date() + 30,
                                                   maturityDate = Sys.Date() + 60,
                                                   nPaths = 600, hestonProcess = process,
                                                   leverageFct = leverage, threads = threads)
            list(priced = priced, calls = calls)
        }
        list(one = price(1), four = price(4))
    })
    expect_identical(counts$four$priced, counts$one$priced)
    expect_identical(counts$four$calls, counts$one$calls)
    expect_gt(counts$one$calls, 0)
})

test_that("the standard error falls as one over the square root of the pairs and bounds the error", {
    # 2^14 pairs stand for the exact value; on 256 and 1024 pairs the value
    # lies within 3 standard errors of it (Sobol numbers do better than
    # independent draws), and four times the pairs halve the standard error
    # to within 10%.
    process <- HestonProcess(r = 0.02, q = 0.01, kappa = 1.5, theta = 0.04, sigma = 0.4,
                             rho = -0.7, v0 = 0.04)
    price <- function(pairs) hestonSLVForwardOptionPricer(
        resetDate = today() + 91, maturityDate = today() + 182, nPaths = pairs,
        hestonProcess = process, threads = 2)
    priced <- do.call(rbind, lapply(c(256, 1024, 2^14), price))
    reference <- priced$value[3]
    expect_true(all(abs(priced$value[1:2] - reference) < 3 * priced$standardError[1:2]))
    expectWithin(priced$standardError[2] / priced$standardError[1], 0.5, 0.05,
                 "ratio of standard errors")
    expect_true(is.nan(price(1)$standardError))
})

test_that("a thread count that is not a whole number from 1 to 1024 is refused", {
    process <- HestonProcess(r = 0.02)
    for (threads in list(0, 1.5, NA, "2", 2000, c(1, 2))) {
        expect_error(hestonSLVForwardOptionPricer(resetDate = today() + 30,
                                                  maturityDate = today() + 60, nPaths = 4,
                                                  hestonProcess = process, threads = threads),
                     "threads", label = deparse(threads))
    }
})
