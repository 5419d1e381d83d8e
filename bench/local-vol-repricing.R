# From a steep, sparse quoted surface to the repricing of its quotes, against
# the targets: the Andreasen-Huge local volatility's own implied-vol error at
# the quotes (max 0.0015, mean 0.00035), its repricing by the
# finite-difference vanilla pricer under pure local volatility (mean 0.0005,
# max 0.003), the spline Dupire surface's repricing beside it, and SLV models
# calibrated to the Andreasen-Huge local volatility by Fokker-Planck at mixing
# factors 0.25, 0.5 and 1 (target at 0.5: mean 0.001 for maturities of one
# month or more), with the range of their calibrated leverage. Each step's
# run time is printed.
#     R_LIBS=.lib Rscript bench/local-vol-repricing.R [last maturity in years]
library(Skarvel)
source("bench/quote-strikes.R")

args <- commandArgs(trailingOnly = TRUE)
horizon <- if (length(args)) as.numeric(args[1]) else 5
today <- Sys.Date()

# A Heston model with the parameters of an index fit (steep skew, Feller's
# condition fails: 2 kappa theta / sigma^2 = 0.27), quoted at 1 week to 5
# years, each maturity at strikes of its own: about 9 per maturity, shifted
# from one maturity to the next, within |log-moneyness| < 3 sigma sqrt(T) and
# 50% to 150% of the spot.
process <- HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1.2, theta = 0.05,
                         sigma = 0.66, rho = -0.75, v0 = 0.03)
days <- c(7, 14, 30, 61, 91, 182, 273, 365, 547, 730, 1095, 1825)
days <- days[days <= 365 * horizon + 1]
strikes <- Map(strikesAt, seq_along(days), days / 365)

timed <- function(label, expr) {
    seconds <- system.time(value <- expr)[["elapsed"]]
    cat(sprintf("%-58s %7.1f s\n", label, seconds))
    value
}
errors <- function(label, report, minDays = 0) {
    here <- as.numeric(report$maturity - today) >= minDays
    e <- abs(report$error[here]) / 100
    cat(sprintf("  %-44s mean %.5f, max %.5f (%d quotes, %d without a volatility)\n", label,
                mean(e, na.rm = TRUE), max(e, na.rm = TRUE), sum(here), sum(is.na(e))))
}

quotes <- timed(sprintf("Heston quotes, %d maturities", length(days)),
                hestonImpliedVolQuotes(today, today + days, strikes, process))
cat(sprintf("  %d quotes, strikes %.1f to %.1f\n", nrow(quotes), min(quotes$strike),
            max(quotes$strike)))

ah <- timed("Andreasen-Huge calibration (QuantLib's defaults)",
            localVolFromImpliedVols(today, quotes, hestonProcess = process))
cat(sprintf("  implied-vol error at the quotes: max %.2g (target 0.0015), mean %.2g (target 0.00035)\n",
            ah$calibrationError[["max"]], ah$calibrationError[["mean"]]))
ahReport <- timed("FD repricing under the Andreasen-Huge local volatility",
                  repricingReport(ah))
errors("all quotes (targets mean 0.0005, max 0.003)", ahReport)
print(summary(ahReport))

dupire <- timed("spline Dupire surface (default table)",
                suppressWarnings(localVolFromImpliedVols(today, quotes, hestonProcess = process,
                                                         method = "splineDupire")))
dupireReport <- timed("FD repricing under the spline Dupire local volatility",
                      repricingReport(dupire))
errors("all quotes", dupireReport)
print(summary(dupireReport))

for (mixing in c(0.25, 0.5, 1)) {
    slvProcess <- process
    slvProcess@mixingFactor <- mixing
    model <- HestonSLVFDMModel(today, today + max(days), ah$localVol, slvProcess,
                               HestonSLVFDMParams())
    report <- timed(sprintf("SLV mixing %.2f: calibration and FD repricing", mixing),
                    withCallingHandlers(repricingReport(model),
                                        warning = function(w) {
                                            cat("  warning:", conditionMessage(w), "\n")
                                            invokeRestart("muffleWarning")
                                        }))
    errors("maturities of 1 month or more (target at 0.5: mean 0.001)", report, 30)
    errors("all quotes", report)
    print(summary(model))
    print(summary(report))
}
