# The repricing report of an SLV model from the density it kept, the model's
# own (solved after the calibration by the transposed steps of the
# finite-difference pricer) and the Fokker-Planck calibration's, against
# per-quote finite-difference pricing of the same quotes on the same model
# (the report's default grid), side by side in one run: about 100 quotes of a
# steep index-like surface from 1 week to 3 years, SLV at mixing factor 0.5
# calibrated to its Andreasen-Huge local volatility at the default
# HestonSLVFDMParams(). Targets: at least 20 times faster (the calibration,
# which all share, excluded; the model's solve after it included), within
# 0.01 vol points mean and 0.05 max of the finite-difference pricer for the
# quotes from one month on with strikes inside the density's grid. On one
# OpenMP thread.
#     OMP_NUM_THREADS=1 R_LIBS=.lib Rscript bench/density-repricing.R [xGrid vGrid]
# (the model's density is solved once on one thread and once on four).
# (the Fokker-Planck grid; by default HestonSLVFDMParams()'s).
library(Skarvel)
source("bench/quote-strikes.R")

args <- commandArgs(trailingOnly = TRUE)
fokkerPlanckGrid <- if (length(args) >= 2) as.numeric(args[1:2]) else
    c(formals(HestonSLVFDMParams)$xGrid, formals(HestonSLVFDMParams)$vGrid)

today <- Sys.Date()
loadAverage <- function() as.numeric(strsplit(readLines("/proc/loadavg"), " ")[[1]][1])
loads <- loadAverage()

process <- HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1.2, theta = 0.05,
                         sigma = 0.66, rho = -0.75, v0 = 0.03, mixingFactor = 0.5)
days <- c(7, 14, 30, 61, 91, 182, 273, 365, 547, 730, 1095)
quotes <- hestonImpliedVolQuotes(today, today + days, Map(strikesAt, seq_along(days), days / 365),
                                 process)
localVol <- localVolFromImpliedVols(today, quotes, hestonProcess = process)
# Over three years the calibration's spot grid reaches beyond the strikes the
# Andreasen-Huge surface accepts ([6.25, 1200] here), which it refuses: the
# local volatility is read at the nearest strike it accepts.
surface <- localVol$localVol
accepted <- c(6.3, 1199)
clampedLocalVol <- function(t, s) surface(t, min(max(s, accepted[1]), accepted[2]))

timed <- function(expr) {
    seconds <- system.time(value <- expr)[["elapsed"]]
    list(value = value, seconds = seconds)
}
fokkerPlanck <- HestonSLVFDMParams(xGrid = fokkerPlanckGrid[1], vGrid = fokkerPlanckGrid[2])
# The model's density on one thread and on four, and the calibration's.
densities <- list(model = list(from = "model", threads = 1),
                  "model, 4 threads" = list(from = "model", threads = 4),
                  calibration = list(from = "calibration", threads = 1))
sources <- names(densities)
models <- lapply(densities, function(density)
    HestonSLVFDMModel(today, today + max(days), clampedLocalVol, process,
                      keepDensity(fokkerPlanck, unique(quotes$maturity), from = density$from,
                                  threads = density$threads)))
calibrations <- lapply(models, function(model) timed(keptDensity(model)))
loads <- c(loads, loadAverage())
# A report from a density takes milliseconds: timed over repeated runs.
densityRuns <- 20
reports <- lapply(models, function(model) {
    report <- timed(for (run in seq_len(densityRuns)) value <- repricingReport(model, quotes))
    list(value = value, seconds = report$seconds / densityRuns)
})
loads <- c(loads, loadAverage())
fd <- timed(repricingReport(models$model, quotes, method = "finiteDifference"))
loads <- c(loads, loadAverage())

cat(sprintf("%d quotes, %d maturities from %d days to %d; load average %.1f to %.1f on %d cores\n",
            nrow(quotes), length(days), min(days), max(days), min(loads), max(loads),
            parallel::detectCores()))
cat(sprintf("Fokker-Planck grid %d x %d; report by finite differences %.1f s\n",
            fokkerPlanckGrid[1], fokkerPlanckGrid[2], fd$seconds))
f <- fd$value
fromMonth <- as.numeric(f$maturity - today) >= 30
for (from in sources) {
    kept <- calibrations[[from]]$value
    solve <- attr(kept, "solveSeconds")
    seconds <- solve + reports[[from]]$seconds
    d <- reports[[from]]$value
    byDensity <- d$pricedBy == "density"
    gap <- 100 * abs(d$modelVol - f$modelVol)
    compared <- fromMonth & byDensity & is.finite(gap)
    early <- !fromMonth & byDensity & is.finite(gap)
    cat(sprintf("\n%s density: calibration with it %.1f s, of which the solve after it %.1f s; held at the peak %.1f MB, kept %.1f kB\n",
                from, calibrations[[from]]$seconds, solve, attr(kept, "peakBytes") / 2^20,
                attr(kept, "keptBytes") / 2^10))
    cat(sprintf("  report %.4f s with the solve (report alone %.4f s, mean of %d runs): %.0f times faster than finite differences (target 20)\n",
                seconds, reports[[from]]$seconds, densityRuns, fd$seconds / seconds))
    cat(sprintf("  from one month on: %d quotes, |density - FD| mean %.4f, max %.4f vol points (targets 0.01, 0.05)\n",
                sum(compared), mean(gap[compared]), max(gap[compared])))
    cat(sprintf("  before one month: %d quotes, |density - FD| mean %.4f, max %.4f vol points\n",
                sum(early), mean(gap[early]), max(gap[early])))
    cat(sprintf("  priced by finite differences in the density report: %d quotes\n", sum(!byDensity)))
    cat("  errors against the quotes (vol points), mean |error| by maturity; the gap to FD:\n")
    byMaturity <- data.frame(
        days = as.numeric(sort(unique(d$maturity)) - today),
        density = tapply(abs(d$error), d$maturity, mean, na.rm = TRUE),
        finiteDifference = tapply(abs(f$error), f$maturity, mean, na.rm = TRUE),
        gapMean = tapply(gap, d$maturity, mean, na.rm = TRUE),
        gapMax = tapply(gap, d$maturity, max, na.rm = TRUE))
    rownames(byMaturity) <- NULL
    print(byMaturity, digits = 3)
}
cat(sprintf("\nthe model's density on 4 threads prices as on 1: %s\n",
            identical(reports$model$value$modelVol, reports[["model, 4 threads"]]$value$modelVol)))
