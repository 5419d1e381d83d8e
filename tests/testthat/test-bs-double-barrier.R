# The Black-Scholes double-barrier pricer against Haug's tables. Those are for
# T = 0.25; maturities are whole days, so time runs four times slower here:
# T = 365 days, rates times 0.25 and volatility times 0.5 give the same prices.

doubleBarrier <- function(barrierType = "KNOCKOUT", optionType = "CALL",
                          payoffType = "PLAINVANILLA", barriers = c(50, 150),
                          maturityDate = today() + 365, r = 0.1, q = 0, vol = 0.15,
                          strike = 100, rebate = 0, pricer = bsDoubleNoTouchBarrierPricer) {
    pricer(today(), barriers[1], barriers[2], rebate, barrierType,
                                 strike, optionType, payoffType, maturityDate, 100,
                                 q * 0.25, r * 0.25, vol * 0.5)
}

test_that("Haug's double knock-out call and double no-touch values", {
    expectWithin(doubleBarrier()$value, 4.3515, 1e-3)
    noTouch <- function(strike) {
        doubleBarrier(payoffType = "CASHORNOTHING", barriers = c(80, 120), r = 0.05, q = 0.02,
                      vol = 0.2, strike = strike)$value
    }
    expectWithin(noTouch(100), 0.89307, 1e-4)
    # A no-touch pays 1 whatever the strike.
    expect_identical(noTouch(90), noTouch(100))
})

test_that("knock-in and knock-out vanillas add up to the vanilla", {
    # Barriers far away: the knock-out is the Black-Scholes call, the knock-in 0.
    knockOut <- doubleBarrier(barriers = c(1, 1e4))$value
    knockIn <- doubleBarrier("KNOCKIN", barriers = c(1, 1e4))$value
    d1 <- (0.025 + 0.075^2 / 2) / 0.075
    call <- 100 * pnorm(d1) - 100 * exp(-0.025) * pnorm(d1 - 0.075)
    expectWithin(knockOut, call, 1e-6)
    expectWithin(knockIn, 0, 1e-6)
})

test_that("the result list has exactly one element, value", {
    result <- doubleBarrier(pricer = skarvelModule()$bsDoubleNoTouchBarrierPricer)
    expect_identical(names(result), "value")
    expect_length(result$value, 1)
})

test_that("an expired option is worth nothing", {
    for (payoff in c("PLAINVANILLA", "CASHORNOTHING")) {
        expect_warning(expired <- doubleBarrier(payoffType = payoff, maturityDate = today()),
                       "is not after referenceDate .*: expired")
        expect_identical(expired$value, 0)
    }
})

test_that("errors come with their messages and in their order", {
    cases <- list(
        list(list(payoffType = "ASSETORNOTHING"), "QuantLib::Error",
             "a cash-or-nothing payoff must be given"),
        list(list(payoffType = "DIGITAL", optionType = "CALLS", barrierType = "OUT"),
             "Rcpp::exception", "unknown payoff type"),
        list(list(optionType = "CALLS", barrierType = "OUT"), "Rcpp::exception",
             "unknown option type"),
        list(list(barrierType = "OUT"), "Rcpp::exception", "unknown barrier type"),
        list(list(barrierType = "DOWNOUT"), "Rcpp::exception", "unknown barrier type")
    )
    for (case in cases) {
        e <- conditionOf(do.call(doubleBarrier, case[[1]]))
        expect_condition_of(e, case[[2]], case[[3]])
    }
})
