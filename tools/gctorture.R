# Guarded callbacks under gctorture(TRUE): a collection at every allocation
# shows any R object the guard or a callback fails to protect. Prices with a
# tiny grid, normally and with callbacks that leave by every kind of jump;
# a few hundred callbacks in all, which takes minutes. `make gctorture`.
library(Skarvel)

day <- Sys.Date()
process <- new("HestonProcess", r = function(t) 0, q = function(t) 0, spot = 100,
               kappa = 1.5768, theta = 0.0398, sigma = 0.5751, rho = -0.5711,
               v0 = 0.0175)
price <- function(leverage) {
    hestonSLVOptionPricer_(day, 100, "CALL", "EUROPEAN", day + 365, process,
                           leverage, 2, 5, 3, 0, "Douglas")
}
failingAt <- function(n, jump) {
    calls <- 0
    function(t, s) {
        calls <<- calls + 1
        if (calls == n) jump()
        1
    }
}
outcomeOf <- function(expr) {
    tryCatch({ expr; "returned" },
             error = function(e) paste0(class(e)[1], ": ", conditionMessage(e)),
             interrupt = function(i) "interrupt")
}
interrupt <- function() signalCondition(structure(class = c("interrupt", "condition"), list()))

# A tiny Monte Carlo calibration, then a pricing with its leverage function.
calibrated <- function(localVol) {
    params <- new("HestonSLVMCParams", qmc = TRUE, timeStepsPerYear = 52, nBins = 3,
                  calibrationPaths = 16)
    model <- HestonSLVMCModel(day, day + 15, localVol, process, params)
    model$leverageFunction
}
barrier <- function(leverage) {
    hestonSLVBarrierPricer_(day, 80, 1, "DOWNOUT", 100, "CALL", day + 91, process,
                            leverage, 2, 5, 3, 0, "Douglas")
}

reference <- price(function(t, s) 1)
calibratedReference <- calibrated(function(t, s) 0.2)(0.01, 100)
barrierReference <- barrier(function(t, s) 1)
checks <- list(
    "a full pricing" = function() identical(price(function(t, s) 1 + 0 * t * s), reference),
    "an error" = function() outcomeOf(price(failingAt(5, function() stop("boom")))) ==
        "Rcpp::eval_error: boom",
    "an interrupt" = function() outcomeOf(price(failingAt(5, interrupt))) == "interrupt",
    "a warning caught by the caller" = function()
        identical(tryCatch(price(failingAt(5, function() warning("w"))),
                           warning = conditionMessage), "w"),
    "a restart outside the call" = function()
        identical(withRestarts(price(failingAt(5, function() invokeRestart("out", 7))),
                               out = identity), 7),
    "a warning made an error" = function() {
        old <- options(warn = 2)
        on.exit(options(old))
        outcomeOf(price(failingAt(5, function() warning("w2")))) ==
            "Rcpp::eval_error: (converted from warning) w2"
    },
    "an error three calls deep" = function()
        outcomeOf(price(failingAt(3, function()
            price(failingAt(2, function() price(function(t, s) stop("deep"))))))) ==
            "Rcpp::eval_error: deep",
    "a wrong result" = function()
        outcomeOf(price(function(t, s) c(1, 2))) ==
            "Rcpp::not_compatible: expecting a single value" &&
        outcomeOf(price(function(t, s) "a")) ==
            "Rcpp::not_compatible: not compatible with requested type",
    "a barrier pricing" = function() identical(barrier(function(t, s) 1), barrierReference),
    "a calibration" = function()
        identical(calibrated(function(t, s) 0.2)(0.01, 100), calibratedReference),
    "a calibration failing in the local volatility" = function()
        outcomeOf(calibrated(failingAt(7, function() stop("lv")))(0.01, 100)) ==
            "Rcpp::eval_error: lv",
    "a pricing after all that" = function() identical(price(function(t, s) 1), reference)
)

passed <- 0
failed <- 0
for (name in names(checks)) {
    started <- proc.time()[["elapsed"]]
    gctorture(TRUE)
    ok <- isTRUE(checks[[name]]())
    gctorture(FALSE)
    cat(sprintf("%-46s %s (%.0f s)\n", name, if (ok) "ok" else "FAILED",
                proc.time()[["elapsed"]] - started))
    if (ok) passed <- passed + 1 else failed <- failed + 1
}
cat(sprintf("\n%d passed, %d failed under gctorture\n", passed, failed))
quit(status = if (failed > 0) 1 else 0)
