# The computations the benchmark times, sourced into each child R session
# (one per build). A pricer or model that lands adds one line to
# `endToEndCases`; the most callback-heavy one becomes `callbackHeavyCase`.
library(Skarvel)

day <- Sys.Date()
heston <- new("HestonProcess", r = function(t) 0, q = function(t) 0, spot = 100,
              kappa = 1.5768, theta = 0.0398, sigma = 0.5751, rho = -0.5711,
              v0 = 0.0175)
demoGrid <- list(tGrid = 100, xGrid = 200, vGrid = 100, dampingSteps = 0,
                 scheme = "Douglas")
unitLeverage <- function(t, s) 1

vanilla <- function(exercise = "EUROPEAN", leverage = unitLeverage,
                    maturity = day + 365, grid = demoGrid) {
    hestonSLVOptionPricer_(day, 100, "CALL", exercise, maturity, heston, leverage,
                           grid$tGrid, grid$xGrid, grid$vGrid, grid$dampingSteps,
                           grid$scheme)
}

# End to end at the demo's settings, leverage or local volatility as an R
# function: one named line per pricer or model.
endToEndCases <- list(
    "vanilla European" = function() vanilla("EUROPEAN"),
    "vanilla American" = function() vanilla("AMERICAN")
)

# The computation through which the cost of one callback is measured: the
# one whose time callbacks dominate most. For the vanilla pricer that is a
# grid of two variance points (one leverage query per spot point and step),
# where QuantLib's own work is still about 0.5 us per query.
callbackHeavyCase <- function(leverage) {
    vanilla("EUROPEAN", leverage, grid = list(tGrid = 500, xGrid = 400, vGrid = 2,
                                              dampingSteps = 0, scheme = "Douglas"))
}

# A guarded entry that makes no callback: an option expiring today is
# expired, so QuantLib asks no curve or surface for anything. Called through
# the module's own function, so that the R wrapper's cost does not blur it.
noCallbackEntry <- local({
    pricer <- skarvelModule()$hestonSLVOptionPricer_
    function() {
        pricer(day, 100, "CALL", "EUROPEAN", day, heston, unitLeverage, 10, 10, 10,
               0, "Douglas")
    }
})

# Seconds per evaluation of `f` over `reps` evaluations.
secondsPer <- function(f, reps = 1) {
    elapsed <- system.time(for (i in seq_len(reps)) f(), gcFirst = TRUE)[["elapsed"]]
    elapsed / reps
}

# The (t, s) arguments of every callback `case` makes.
callbackArguments <- function(case) {
    ts <- numeric(0)
    ss <- numeric(0)
    case(function(t, s) {
        ts[length(ts) + 1] <<- t
        ss[length(ss) + 1] <<- s
        1
    })
    list(t = ts, s = ss)
}

# The same calls made by a plain R loop.
plainLoopSeconds <- function(arguments, f = unitLeverage) {
    ts <- arguments$t
    ss <- arguments$s
    system.time(for (i in seq_along(ts)) f(ts[i], ss[i]), gcFirst = TRUE)[["elapsed"]]
}
