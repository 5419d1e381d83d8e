# The tabulated local volatility of a pure Heston model: one step a week,
# truncated, linear in time between steps and clamped outside them.

# Second difference of f(t, 100) at t - h, t, t + h, scaled by f(t, 100).
curvature <- function(f, t, h) {
    (f(t - h, 100) - 2 * f(t, 100) + f(t + h, 100)) / f(t, 100)
}

test_that("91 days give 12 weekly steps (52 x 91/365 = 12.96, truncated)", {
    surface <- HestonLocalVolSurface(today(), today() + 91, fellerProcess())
    lv <- surface$localVol
    maturity <- 91 / 365
    knots <- maturity * (1:12) / 12
    step <- maturity / 12
    # linear inside every step, kinked at every inner step boundary
    inside <- sapply(knots[-12], function(k) curvature(lv, k + step / 2, step / 4))
    across <- sapply(knots[2:11], function(k) curvature(lv, k, step / 4))
    expect_lt(max(abs(inside)), 1e-10)
    expect_gt(min(abs(across)), 1e-6)
    # clamped before the first step and after maturity
    atTime <- function(t) sapply(c(90, 100, 110), function(s) lv(t, s))
    expect_identical(atTime(0), atTime(knots[1]))
    expect_identical(atTime(step / 3), atTime(knots[1]))
    expect_identical(atTime(2), atTime(maturity))
    expect_false(identical(atTime(knots[1]), atTime(maturity)))
    # at the money the local volatility of this process is near sqrt(v0) = 0.2
    expect_equal(lv(0.1, 100), 0.2, tolerance = 0.05)
})

test_that("a maturity within a few weeks has a single step at maturity", {
    # 10 days give 52 x 10/365 = 1.42 steps, so one; a maturity within the
    # first week (52 x T below 1) gets that same single step.
    for (days in c(10, 5)) {
        surface <- HestonLocalVolSurface(today(), today() + days, fellerProcess())
        lv <- surface$localVol
        atTimes <- sapply(c(0, days / 730, days / 365, 1), function(t) lv(t, 97))
        expect_identical(atTimes, rep(atTimes[1], 4), label = days)
        expect_true(all(is.finite(sapply(c(80, 100, 120), function(s) lv(0, s)))), label = days)
    }
    fiveDays <- HestonLocalVolSurface(today(), today() + 5, fellerProcess())$localVol
    tenDays <- HestonLocalVolSurface(today(), today() + 10, fellerProcess())$localVol
    expect_equal(fiveDays(0, 100), tenDays(0, 100), tolerance = 0.02)
})

test_that("times before the reference date are refused", {
    surface <- HestonLocalVolSurface(today(), today() + 10, fellerProcess())
    expect_match(conditionMessage(conditionOf(surface$localVol(-0.1, 100))),
                 "^negative time \\(")
    for (maturity in list(today(), today() - 1)) {
        expect_identical(conditionMessage(conditionOf(
            HestonLocalVolSurface(today(), maturity, mcParams()))),
            "negative times not allowed")
    }
    expect_identical(conditionMessage(conditionOf(
        HestonLocalVolSurface(today(), today() + 10, mcParams()))),
        "Second parameter needs to be of type HestonProcess")
    expect_identical(conditionMessage(conditionOf(
        HestonLocalVolSurface(today(), today() + 10, 42))),
        "not an S4 object")
})

test_that("the rate functions of the process are released with the surface", {
    finalized <- 0
    rate <- local({
        probe <- new.env()
        reg.finalizer(probe, function(e) finalized <<- finalized + 1)
        function(t) { probe; 0.01 }
    })
    surface <- HestonLocalVolSurface(today(), today() + 10, fellerProcess(r = rate))
    rm(rate)
    expect_true(is.finite(surface$localVol(0.01, 100)))
    rm(surface)
    invisible(gc())
    expect_equal(finalized, 1)
})

test_that("beyond the spot grid the local volatility is the grid's edge value, at any time", {
    process <- hestonProcess(r = flatRate(0.02), q = flatRate(0.01), kappa = 1, theta = 0.04,
                             sigma = 0.3, rho = -0.5, v0 = 0.04)
    lv <- HestonLocalVolSurface(today(), today() + 60, process)$localVol
    for (t in c(0, 30 / 365, 60 / 365, 1)) {
        low <- sapply(c(1e-6, 1, 10), function(s) lv(t, s))
        high <- sapply(c(300, 1000, 1e6), function(s) lv(t, s))
        # measured before: -0.148 at (0, 300), -1.34 at (0, 1000)
        expect_identical(low, rep(low[1], 3), label = paste("low spots at", t))
        expect_identical(high, rep(high[1], 3), label = paste("high spots at", t))
        expect_true(all(c(low, high) > 0.1 & c(low, high) < 0.5), label = t)
    }
})
