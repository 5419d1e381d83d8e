# The computations the benchmark times, sourced into each child R session
# (one per build). A pricer or model that lands adds one line to
# `endToEndCases`; the most callback-heavy one becomes `callbackHeavyCase`.
library(Skarvel)

day <- Sys.Date()
maturity <- day + 365
zeroRate <- function(t) 0
unitLeverage <- function(t, s) 1
hestonWithRates <- function(r, q) {
    new("HestonProcess", r = r, q = q, spot = 100, kappa = 1.5768, theta = 0.0398,
        sigma = 0.5751, rho = -0.5711, v0 = 0.0175)
}
heston <- hestonWithRates(zeroRate, zeroRate)
demoGrid <- list(tGrid = 100, xGrid = 200, vGrid = 100, dampingSteps = 0,
                 scheme = "Douglas")

vanilla <- function(exercise = "EUROPEAN", leverage = unitLeverage,
                    grid = demoGrid) {
    hestonSLVOptionPricer_(day, 100, "CALL", exercise, maturity, heston, leverage,
                           grid$tGrid, grid$xGrid, grid$vGrid, grid$dampingSteps,
                           grid$scheme)
}

# The demo's down-and-out and down-and-in calls: barrier 90, no rebate.
barrier <- function(kind) {
    g <- demoGrid
    hestonSLVBarrierPricer_(day, 90, 0, kind, 100, "CALL", maturity, heston,
                            unitLeverage, g$tGrid, g$xGrid, g$vGrid, g$dampingSteps,
                            g$scheme)
}

# The demo's double no-touch (barriers 80 and 120) under a stochastic variance.
doubleNoTouch <- local({
    process <- new("HestonProcess", r = function(t) 0.0125, q = function(t) 0.005,
                   spot = 100, kappa = 1.5768, theta = 0.01, sigma = 0.2,
                   rho = -0.5711, v0 = 0.01)
    function() {
        hestonSLVDoubleNoTouchBarrierPricer_(day, 80, 120, 0, "KNOCKOUT", 0, "CALL",
                                             "CASHORNOTHING", maturity, process,
                                             unitLeverage, demoGrid$tGrid,
                                             demoGrid$xGrid, 50, 0, "Hundsdorfer")
    }
})

# The demo's forward-start call: strike fixed at the spot in 6 months, 1 year,
# 1024 antithetic pairs. Each time step of each path calls the leverage once
# and each rate function twice.
forwardStartPairs <- 1024
forwardStart <- function(leverage = unitLeverage, r = zeroRate, q = zeroRate,
                         pairs = forwardStartPairs) {
    hestonSLVForwardOptionPricer(day, 1, day + 182, "CALL", maturity, pairs,
                                 hestonWithRates(r, q), leverage)
}

# The demo's calibrations: 90 days, a Heston model satisfying Feller's
# condition, its local volatility from HestonLocalVolSurface as the bound R
# method the demo passes (built once here, outside the timing; it never calls
# back into R).
calibrationHorizon <- day + 90
fellerHeston <- new("HestonProcess", r = function(t) 0.01, q = function(t) 0,
                    spot = 100, kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5,
                    v0 = 0.04)
hestonLocalVol <- HestonLocalVolSurface(day, calibrationHorizon, fellerHeston)$localVol
fdmParams <- new("HestonSLVFDMParams", greensAlgorithm = "Gaussian",
                 transformationType = "Log", fdmSchemeType = "ModifiedCraigSneyd",
                 xGrid = 101, vGrid = 101, tMaxStepsPerYear = 500, tMinStepsPerYear = 50,
                 tStepNumberDecay = 2, predictionCorrectionSteps = 2, x0Density = 0.1,
                 localVolEpsProb = 1e-4, maxIntegrationIterations = 10000,
                 vLowerEps = 1e-8, vUpperEps = 1e-8, vMin = 0, v0Density = 1,
                 vLowerBoundDensity = 1, vUpperBoundDensity = 1, leverageFctPropEps = 1e-6)
mcParams <- new("HestonSLVMCParams", qmc = TRUE, timeStepsPerYear = 91, nBins = 51,
                calibrationPaths = 4096)
# Construction and the first leverageFunction call, which calibrates.
calibration <- function(Model, params) {
    model <- Model(day, calibrationHorizon, hestonLocalVol, fellerHeston, params)
    model$leverageFunction(0.1, 100)
}

# End to end at the demo's settings, leverage or local volatility as an R
# function: one named line per pricer or model.
endToEndCases <- list(
    "vanilla European" = function() vanilla("EUROPEAN"),
    "vanilla American" = function() vanilla("AMERICAN"),
    "barrier down-and-out" = function() barrier("DOWNOUT"),
    "barrier down-and-in" = function() barrier("DOWNIN"),
    "double no-touch" = doubleNoTouch,
    "forward-start" = function() forwardStart(),
    "Fokker-Planck calibration" = function() calibration(HestonSLVFDMModel, fdmParams),
    "Monte Carlo calibration" = function() calibration(HestonSLVMCModel, mcParams),
    # One value of the new surface, so that the builds' results compare.
    "Heston local vol surface" = function() {
        HestonLocalVolSurface(day, calibrationHorizon, fellerHeston)$localVol(0.1, 100)
    }
)

# Cases measured in fewer rounds than the others (at most these), since they
# take about ten seconds a run under the per-call guard.
endToEndRounds <- c("forward-start" = 2, "Monte Carlo calibration" = 2)

# The computation through which the cost of one callback is measured: the
# one whose time callbacks dominate most, the forward-start pricer (about
# 510 callbacks a pair), at the demo's settings but with fewer pairs.
callbackHeavyCase <- function(leverage = unitLeverage, r = zeroRate, q = zeroRate) {
    forwardStart(leverage, r, q, pairs = 256)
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

# CPU seconds per evaluation of `f` over `reps` evaluations.
cpuSecondsPer <- function(f, reps) {
    times <- system.time(for (i in seq_len(reps)) f(), gcFirst = TRUE)
    (times[["user.self"]] + times[["sys.self"]]) / reps
}

# The arguments of every callback `case` makes: the (t, s) of each leverage
# call and the t of each call of either rate function.
callbackArguments <- function(case) {
    calls <- new.env()
    calls$t <- calls$s <- calls$rateT <- numeric(0)
    case(leverage = function(t, s) {
        calls$t[length(calls$t) + 1] <- t
        calls$s[length(calls$s) + 1] <- s
        1
    }, r = function(t) {
        calls$rateT[length(calls$rateT) + 1] <- t
        0
    }, q = function(t) {
        calls$rateT[length(calls$rateT) + 1] <- t
        0
    })
    list(t = calls$t, s = calls$s, rateT = calls$rateT)
}

# The same calls made by a plain R loop.
plainLoopSeconds <- function(arguments) {
    ts <- arguments$t
    ss <- arguments$s
    rateTs <- arguments$rateT
    system.time({
        for (i in seq_along(ts)) unitLeverage(ts[i], ss[i])
        for (t in rateTs) zeroRate(t)
    }, gcFirst = TRUE)[["elapsed"]]
}
