# Prices that no volatility reproduces, the vanilla pricer's grids at short
# maturities, and its warning when a grid is too coarse for a strip.

test_that("a zero price has a NaN implied volatility", {
    process <- HestonProcess(r = 0.02, q = 0.01)
    # A put struck at 0 and a call struck far above any spot of the grid pay
    # nothing anywhere; the search's lower bound would reproduce them.
    vanilla <- hestonSLVOptionPricer(strike = c(0, 1e5), optionType = c("PUT", "CALL"),
                                     maturityDate = today() + 14, hestonProcess = process)
    expect_identical(vanilla$value, c(0, 0))
    expect_true(all(is.nan(vanilla$impliedVol)))
    expect_warning(forward <- hestonSLVForwardOptionPricer(moneyness = 50, resetDate = today() + 30,
                                                           maturityDate = today() + 60, nPaths = 16,
                                                           hestonProcess = process),
                   "^moneyness 50 looks like a percent or a strike")
    expect_identical(forward$value, 0)
    expect_true(is.nan(forward$impliedVol))
    # An up-and-out call struck above its barrier pays nothing either.
    barrier <- hestonSLVBarrierPricer(barrier = 110, barrierType = "UPOUT", strike = 120,
                                      maturityDate = today() + 91, hestonProcess = process,
                                      tGrid = 20)
    expect_identical(barrier$value, 0)
    expect_true(is.nan(barrier$impliedVol))
    # A positive price keeps its volatility.
    expect_false(is.nan(hestonSLVOptionPricer(strike = 100, maturityDate = today() + 14,
                                              hestonProcess = process)$impliedVol))
})

steepIndex <- function() {
    HestonProcess(spot = 2772.7, r = 0.02, q = 0.01, kappa = 1.2, theta = 0.05, sigma = 0.66,
                  rho = -0.75, v0 = 0.03)
}

steepStrikes <- function(days) 2772.7 * exp(seq(-3, 3, length.out = 21) * sqrt(0.03 * days / 365))

test_that("a steep index smile at two weeks prices without negative values on the default grid", {
    process <- steepIndex()
    strikes <- steepStrikes(14)
    # On 25 time steps and 100 spot points the far out-of-the-money call is
    # negative: a warning names its row and a finer grid.
    coarse <- NULL
    expect_warning(
        coarse <- hestonSLVOptionPricer(strike = strikes, maturityDate = today() + 14,
                              hestonProcess = process, tGrid = 25, xGrid = 100),
        "prices in row 21 below the option's lower bound (the discounted intrinsic value). The grid is too coarse for them: price them on a finer one, such as tGrid = 50, xGrid = 200",
        fixed = TRUE)
    expect_lt(coarse$value[21], 0)
    expect_true(is.nan(coarse$impliedVol[21]))
    # The default chooses 50 time steps under 45 days, 200 spot points under
    # 91 days.
    for (days in c(14, 30)) {
        fine <- expect_silent(hestonSLVOptionPricer(strike = steepStrikes(days),
                                                    maturityDate = today() + days,
                                                    hestonProcess = process))
        expect_true(all(fine$value > 0), label = paste(days, "days"))
    }
    module <- function(days, tGrid, xGrid) {
        hestonSLVOptionPricer_(today(), 2772.7, "CALL", "EUROPEAN", today() + days, process,
                               unitLeverage, tGrid, xGrid, 50, 0, "ModifiedCraigSneyd")$value
    }
    expect_identical(
        hestonSLVOptionPricer(strike = 2772.7, maturityDate = today() + c(14, 45, 91),
                              hestonProcess = process)$value,
        c(module(14, 50, 200), module(45, 25, 200), module(91, 25, 100)))
})

test_that("prices breaking convexity across the strikes of one maturity are named", {
    # A strip whose middle call is worth more than its neighbours' average,
    # beside a strip of another maturity that is convex.
    arguments <- list(referenceDate = today(), strike = c(90, 100, 110, 90, 100, 110),
                      optionType = "CALL", exerciseType = "EUROPEAN",
                      maturityDate = today() + rep(c(30, 60), each = 3),
                      hestonProcess = HestonProcess(), tGrid = 25, xGrid = 100)
    prices <- data.frame(value = c(10.5, 3, 0.5, 11, 4, 1), impliedVol = 0.2)
    expect_warning(warnOfVanillaGridErrors(prices, arguments), NA)
    prices$value[2] <- 6
    expect_warning(warnOfVanillaGridErrors(prices, arguments),
                   "prices in row 2 breaking convexity across the strikes of one maturity",
                   fixed = TRUE)
})
