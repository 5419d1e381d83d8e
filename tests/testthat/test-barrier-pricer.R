# Single-barrier options under SLV. Grids are small: tGrid 50, xGrid 100 and
# vGrid 5 (25 under real stochastic variance), Douglas, no damping; the
# tolerances below are those of these grids.

priceBarrier <- function(kind, type, barrier, rebate, process, leverage,
                         maturity = today() + 730, strike = 100,
                         grid = c(t = 50, x = 100, v = 5), scheme = "Douglas") {
    hestonSLVBarrierPricer_(today(), barrier, rebate, kind, strike, type, maturity,
                            process, leverage, grid[["t"]], grid[["x"]], grid[["v"]],
                            0, scheme)
}

test_that("barrier prices match Haug's Black-Scholes table, knock-ins under a leverage of 0.125", {
    # Haug, The Complete Guide to Option Pricing Formulas (1998), standard
    # barrier options: S = K = 100, rebate 3, T = 0.5, r = 0.08, q = 0.04,
    # vol 0.25. The same problem in time units four times longer: T = 2
    # years, r = 0.02, q = 0.01, vol 0.125. The knock-ins reach the volatility
    # through the leverage (variance 1), which every leg must carry; the
    # knock-outs through the variance (leverage 1).
    haug <- data.frame(
        kind = c("UPIN", "DOWNIN", "UPIN", "DOWNIN", "DOWNOUT", "UPOUT", "DOWNOUT", "UPOUT"),
        type = c("CALL", "CALL", "PUT", "PUT", "CALL", "CALL", "PUT", "PUT"),
        barrier = c(105, 95, 105, 95, 95, 105, 95, 105),
        value = c(8.4482, 4.0109, 3.3721, 6.5677, 6.7924, 2.3580, 2.2947, 5.4932),
        stringsAsFactors = FALSE)
    for (i in seq_len(nrow(haug))) {
        knockIn <- grepl("IN$", haug$kind[i])
        process <- blackScholesLimit(if (knockIn) 1 else 0.125^2, r = 0.02, q = 0.01)
        leverage <- constantLeverage(if (knockIn) 0.125 else 1)
        result <- priceBarrier(haug$kind[i], haug$type[i], haug$barrier[i], 3, process,
                               leverage)
        label <- paste(haug$kind[i], haug$type[i])
        expectWithin(result$value, haug$value[i], 0.015, label = label)
        # The lowest Black-Scholes volatility of the price is the model's own.
        expectWithin(result$impliedVol, 0.125, 1e-3, label = label)
    }
})

test_that("knock-in plus knock-out equals the vanilla option under a leverage that is not 1", {
    process <- hestonProcess(r = flatRate(0.02), q = flatRate(0.01))
    leverage <- function(t, s) 1.2 - 0.15 * tanh(log(s / 100))
    grid <- c(t = 50, x = 100, v = 25)
    maturity <- today() + 365
    vanilla <- hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", maturity,
                                      process, leverage, grid[["t"]], grid[["x"]],
                                      grid[["v"]], 0, "Douglas")
    greeks <- c("value", "delta", "gamma", "theta")
    for (pair in list(c("DOWNIN", "DOWNOUT", 90), c("UPIN", "UPOUT", 110))) {
        barrier <- as.numeric(pair[3])
        knockIn <- priceBarrier(pair[1], "CALL", barrier, 0, process, leverage, maturity,
                                grid = grid)
        knockOut <- priceBarrier(pair[2], "CALL", barrier, 0, process, leverage, maturity,
                                 grid = grid)
        expect_gt(knockIn$value, 0.5)
        expect_gt(knockOut$value, 0.5)
        expect_equal(unlist(knockIn[greeks]) + unlist(knockOut[greeks]),
                     unlist(vanilla[greeks]), tolerance = 1e-8, label = pair[1])
    }
})

test_that("the implied volatility is found in its bracket, or is NaN beside intact results", {
    # A down-and-out call at a Black-Scholes volatility of 0.255: the 26th
    # bracket, [0.2501, 0.2601].
    found <- priceBarrier("DOWNOUT", "CALL", 95, 0, blackScholesLimit(1, 0.02, 0.01),
                          constantLeverage(0.255), maturity = today() + 365)
    expectWithin(found$impliedVol, 0.255, 1e-3)

    # At a volatility of 2.5 an up-and-in call at 105 is all but surely
    # knocked in within 91 days: it is worth the vanilla call, whose
    # volatility lies above the last bracket (about 2.0001).
    process <- blackScholesLimit(1, 0.02, 0.01)
    maturity <- today() + 91
    beyond <- priceBarrier("UPIN", "CALL", 105, 0, process, constantLeverage(2.5),
                           maturity = maturity)
    vanilla <- hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", maturity,
                                      process, constantLeverage(2.5), 50, 100, 5, 0,
                                      "Douglas")
    expect_named(beyond, c("value", "delta", "gamma", "theta", "impliedVol"))
    expect_true(is.nan(beyond$impliedVol))
    expectWithin(vanilla$impliedVol, 2.5, 0.01)
    greeks <- c("value", "delta", "gamma", "theta")
    expect_equal(unlist(beyond[greeks]), unlist(vanilla[greeks]), tolerance = 1e-3)
})

test_that("an expired barrier option is worth 0 and has no implied volatility", {
    expired <- priceBarrier("UPIN", "CALL", 105, 3, blackScholesLimit(1, 0.02, 0.01),
                            constantLeverage(0.125), maturity = today())
    expect_identical(expired[1:4], list(value = 0, delta = 0, gamma = 0, theta = 0))
    expect_true(is.nan(expired$impliedVol))
})

test_that("words are matched after upper-casing and the checks run in order", {
    price <- function(kind = "DOWNOUT", type = "CALL",
                      process = blackScholesLimit(1, 0.02, 0.01), xGrid = 100,
                      scheme = "Douglas") {
        hestonSLVBarrierPricer_(today(), 95, 0, kind, 100, type, today() + 365, process,
                                constantLeverage(0.2), 20, xGrid, 5, 0, scheme)
    }
    expect_identical(price(kind = "downOut", type = "cAlL"), price())

    expectErrorMessages(price, list(
        list(args = list(kind = "DOWN_OUT"), message = "unknown barrier type"),
        list(args = list(kind = "DOWNOUT "), message = "unknown barrier type"),
        list(args = list(type = "CALLS", kind = "OUT"), message = "unknown option type"),
        list(args = list(scheme = "douglas", process = notAHestonProcess()),
             message = "unknown scheme type"),
        list(args = list(process = notAHestonProcess(), xGrid = 0),
             message = "Second parameter needs to be of type HestonProcess")))
})

test_that("grids of no points and missing arguments give R errors, not crashes", {
    messages <- inChildProcess(function() {
        process <- new("HestonProcess", r = function(t) 0.02, q = function(t) 0.01,
                       spot = 100, kappa = 1, theta = 1, sigma = 1e-3, rho = 0, v0 = 1)
        price <- function(kind, xGrid, vGrid) {
            hestonSLVBarrierPricer_(Sys.Date(), 105, 3, kind, 100, "CALL",
                                    Sys.Date() + 365, process, function(t, s) 0.2,
                                    20, xGrid, vGrid, 0, "Douglas")
        }
        messageOf <- function(expr) tryCatch({ expr; "no error" }, error = conditionMessage)
        c(messageOf(price("UPIN", 0, 5)), messageOf(price("UPOUT", 50, 0)),
          messageOf(hestonSLVBarrierPricer_(Sys.Date(), 105, 3, "UPIN")))
    })
    expect_identical(messages[1:2], c(
        "xGrid must be at least 1: a spot grid of 0 points cannot be solved",
        "vGrid must be at least 1: a variance grid of 0 points cannot be solved"))
    expect_match(messages[3], "hestonSLVBarrierPricer_() takes 14 arguments; missing: strike",
                 fixed = TRUE)
})
