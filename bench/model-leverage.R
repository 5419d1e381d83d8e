# The cost of reading a calibrated model's leverage from R, side by side in
# one run: the module's own method (scalar) against the model's vectorised
# leverage, bound in a variable or looked up on the object, and one call on a
# vector. The cases alternate round by round; each prints its median.
# Usage: R_LIBS=.lib Rscript bench/model-leverage.R [rounds] [calls]
args <- commandArgs(trailingOnly = TRUE)
rounds <- if (length(args) > 0) as.integer(args[[1]]) else 5L
calls <- if (length(args) > 1) as.integer(args[[2]]) else 20000L
library(Skarvel)

today <- Sys.Date()
process <- HestonProcess(kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5, v0 = 0.04)
params <- HestonSLVMCParams(nBins = 21, calibrationPaths = 1024)
model <- HestonSLVMCModel(today, today + 30, function(t, s) 0.2, process, params)
instance <- new(skarvelModule()$HestonSLVMCModel, today, today + 30, function(t, s) 0.2,
                process, params)
leverage <- model$leverageFunction
method <- instance$leverageFunction
stopifnot(identical(leverage(0.02, 100), method(0.02, 100)))

perCall <- function(f) {
    start <- proc.time()[["elapsed"]]
    for (i in seq_len(calls)) f()
    (proc.time()[["elapsed"]] - start) / calls * 1e6
}
spots <- seq(50, 150, length.out = calls)
cases <- list(
    "module's method, bound" = function() perCall(function() method(0.02, 100)),
    "module's method, instance$leverageFunction(t, s)" =
        function() perCall(function() instance$leverageFunction(0.02, 100)),
    "model's leverage, bound" = function() perCall(function() leverage(0.02, 100)),
    "model's leverage, model$leverageFunction(t, s)" =
        function() perCall(function() model$leverageFunction(0.02, 100)),
    "model's leverage, one call on a vector (per point)" = function() {
        start <- proc.time()[["elapsed"]]
        leverage(0.02, spots)
        (proc.time()[["elapsed"]] - start) / calls * 1e6
    })
measured <- replicate(rounds, vapply(cases, function(case) case(), numeric(1)))
timings <- apply(measured, 1, stats::median)
cat(sprintf("%-52s %8.2f us  %5.2f x the module's bound method\n", names(timings), timings,
            timings / timings[[1]]), sep = "")
