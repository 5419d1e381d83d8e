# The risk report of slvRisk() and the mixing factor of
# mixingFactorFromQuotes() on one road: an index-like smile quoted at 1, 3, 6
# and 12 months (nine strikes from -2 to +2 standard deviations each), its
# Andreasen-Huge local volatility, a Fokker-Planck calibration of the
# leverage over one year at the default settings (mixing factor 0.5), and 20
# exotics on the pricers' default grids (the single barriers on 200 x 200 x
# 100): 6 double no-touches, 8 single barriers, 4 forward-starts, 2 Americans.
#   1. The risk report (7 roads) in this session, on one OpenMP thread as the
#      workers run: one road's time is its time over the roads.
#   2. The same report on a multisession plan of 8 workers, started and warmed
#      up before the clock runs: target at most
#      1.5 x (roads x one road's time) / 8, with the sequential figures.
#   3. Vega at 1 vol point against the finite differences at 0.5 and 2 vol
#      points: target within 2% or 1e-4.
#   4. The mixing factor found to reprice a 1-year double no-touch quote made
#      at factor 0.3: target within 1e-4 in price, at most 12 calibrations.
# The machine is shared: each figure is printed beside the load average.
#     R_LIBS=.lib Rscript bench/risk-report.R [workers]
library(Skarvel)
args <- commandArgs(trailingOnly = TRUE)
workers <- if (length(args) > 0) as.integer(args[[1]]) else 8L
invisible(Skarvel:::useOneOpenMPThread())
load <- function() sprintf("load %s", paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3],
                                            collapse = " "))
today <- Sys.Date()

days <- c(30, 91, 182, 365)
quotes <- do.call(rbind, lapply(days, function(d) {
    t <- d / 365
    k <- seq(-2, 2, by = 0.5) * 0.2 * sqrt(t)
    data.frame(maturity = today + d, strike = round(100 * exp(k), 2),
               impliedVol = 0.2 - 0.1 * k / sqrt(t + 0.25) + 0.2 * k^2)
}))
quotes <- impliedVolQuotes(quotes$maturity, quotes$strike, quotes$impliedVol)
process <- HestonProcess(r = 0.02, q = 0.01, kappa = 1, theta = 0.04, sigma = 0.4, rho = -0.6,
                         v0 = 0.04, mixingFactor = 0.5)
params <- HestonSLVFDMParams()

pricers <- c(rep("hestonSLVDoubleNoTouchBarrierPricer", 6), rep("hestonSLVBarrierPricer", 8),
             rep("hestonSLVForwardOptionPricer", 4), rep("hestonSLVOptionPricer", 2))
trades <- data.frame(
    trade = sprintf("T%02d", 1:20), pricer = pricers,
    barrierLo = c(80, 85, 90, 75, 85, 90, rep(NA, 14)),
    barrierHi = c(120, 115, 110, 130, 120, 115, rep(NA, 14)),
    barrier = c(rep(NA, 6), 80, 90, 95, 120, 130, 110, 85, 115, rep(NA, 6)),
    barrierType = c(rep(NA, 6), "DOWNOUT", "DOWNOUT", "DOWNOUT", "UPOUT", "UPOUT", "UPOUT",
                    "DOWNIN", "UPIN", rep(NA, 6)),
    rebate = c(rep(NA, 6), 0, 0, 1, 0, 0, 1, 0, 0, rep(NA, 6)),
    strike = c(rep(NA, 6), 100, 90, 100, 100, 110, 95, 95, 105, rep(NA, 4), 100, 90),
    optionType = c(rep(NA, 6), "CALL", "CALL", "CALL", "CALL", "PUT", "PUT", "PUT", "CALL",
                   "CALL", "CALL", "PUT", "CALL", "PUT", "PUT"),
    moneyness = c(rep(NA, 14), 1, 1.05, 0.95, 1, rep(NA, 2)),
    resetDate = today + c(rep(NA, 14), 91, 91, 182, 182, rep(NA, 2)),
    exerciseType = c(rep(NA, 18), "AMERICAN", "AMERICAN"),
    maturityDate = today + c(365, 182, 91, 365, 273, 182, 365, 182, 273, 365, 182, 91, 273,
                             365, 365, 273, 365, 365, 182, 365),
    stringsAsFactors = FALSE)
# The single barriers on a finer grid: on the default one the variance mesh,
# which follows the leverage, moves their vega by some 2% from bump to bump.
barriers <- trades$pricer == "hestonSLVBarrierPricer"
trades$tGrid <- ifelse(barriers, 200, NA)
trades$xGrid <- ifelse(barriers, 200, NA)
trades$vGrid <- ifelse(barriers, 100, NA)
cat(sprintf("%d trades, %d quotes; %d cores; %s\n", nrow(trades), nrow(quotes),
            parallel::detectCores(), load()))

# 1. The report in this session, one road after the other: one road's time
# is its time over the roads.
future::plan(future::sequential)
started <- proc.time()[["elapsed"]]
sequential <- slvRisk(trades, quotes, process, params)
sequentialTime <- proc.time()[["elapsed"]] - started
roads <- nrow(attr(sequential, "roads"))
oneRoad <- sequentialTime / roads
cat(sprintf("report in this session: %.2f s for %d roads, %.2f s a road (calibrations %.2f to %.2f s); %s\n",
            sequentialTime, roads, oneRoad, min(attr(sequential, "roads")$seconds),
            max(attr(sequential, "roads")$seconds), load()))

# 2. The report on the workers (started and warmed up first). Beside it, what
# the machine gives that many processes at once: a road's work (local
# volatility, calibration, the trades priced on a tabulated leverage) in this
# session alone, then on every worker at once.
roadWork <- function() {
    Skarvel:::useOneOpenMPThread()
    started <- proc.time()[["elapsed"]]
    surface <- localVolFromImpliedVols(today, quotes, hestonProcess = process)
    model <- HestonSLVFDMModel(today, today + 365, surface$localVol, process, params)
    table <- leverageTable(model, seq(0, 1, by = 1 / 52), 100 * exp(seq(-1, 1, length.out = 81)))
    priceBook(trades, process, table)
    proc.time()[["elapsed"]] - started
}
alone <- roadWork()
future::plan(future::multisession, workers = workers)
invisible(slvRisk(trades[1, c("pricer", "barrierLo", "barrierHi", "maturityDate")], quotes,
                   process, NULL, xGrid = 40, vGrid = 10))
started <- proc.time()[["elapsed"]]
report <- slvRisk(trades, quotes, process, params)
elapsed <- proc.time()[["elapsed"]] - started
figures <- c("value", "delta", "gamma", "vega", "vanna", "volga")
bound <- 1.5 * roads * oneRoad / workers
cat(sprintf("risk report: %d roads on %d workers in %.2f s; 1.5 x %d x %.2f / %d = %.2f s; ratio to the bound %.2f (target <= 1); the sequential figures: %s; %s\n",
            roads, workers, elapsed, roads, oneRoad, workers, bound, elapsed / bound,
            identical(report[figures], sequential[figures]), load()))
cat(sprintf("  road on the workers: %.2f to %.2f s\n", min(attr(report, "roads")$seconds),
            max(attr(report, "roads")$seconds)))
started <- proc.time()[["elapsed"]]
invisible(future.apply::future_lapply(seq_len(workers), function(i) roadWork(),
                                      future.seed = NULL))
together <- proc.time()[["elapsed"]] - started
cat(sprintf("  a road's work alone %.2f s, on %d workers at once %.2f s (%.2f times); the report against 1.5 x %d roads x %.2f / %d = %.2f s: ratio %.2f; %s\n",
            alone, workers, together, together / alone, roads, together, workers,
            1.5 * roads * together / workers, elapsed / (1.5 * roads * together / workers),
            load()))
print(cbind(report[c("trade", "pricer")], signif(report[figures], 5)), row.names = FALSE)
if (!is.null(report$error)) print(report$error[!is.na(report$error)])

# 3. Vega against the finite differences at two other bumps.
vegaAt <- function(bump) slvRisk(trades, quotes, process, params, volBump = bump)$vega
fd <- sapply(c(0.005, 0.02), vegaAt)
agreement <- abs(fd - report$vega) <= pmax(0.02 * abs(report$vega), 1e-4)
cat(sprintf("vega at 1 vol point against 0.5 and 2 vol points: %d of %d trades agree within 2%% or 1e-4 at both; %s\n",
            sum(agreement[, 1] & agreement[, 2]), nrow(trades), load()))
print(data.frame(trade = report$trade, vega = signif(report$vega, 5),
                 vegaHalfPoint = signif(fd[, 1], 5), vegaTwoPoints = signif(fd[, 2], 5),
                 relativeHalf = signif(fd[, 1] / report$vega - 1, 3),
                 relativeTwo = signif(fd[, 2] / report$vega - 1, 3)), row.names = FALSE)

# 4. The mixing factor of a 1-year double no-touch quote.
future::plan(future::sequential)
surface <- localVolFromImpliedVols(today, quotes, hestonProcess = process)
made <- process
made@mixingFactor <- 0.3
model <- HestonSLVFDMModel(today, today + 365, surface$localVol, made, params)
quote <- data.frame(product = "doubleNoTouch", barrierLo = 80, barrierHi = 120,
                    maturityDate = today + 365)
quote$price <- hestonSLVDoubleNoTouchBarrierPricer(barrierLo = 80, barrierHi = 120,
                                                   maturityDate = today + 365,
                                                   hestonProcess = made,
                                                   leverageFct = model)$value
started <- proc.time()[["elapsed"]]
fit <- mixingFactorFromQuotes(quote, surface, process, params)
cat(sprintf("mixing factor: %.5f (quote made at 0.3), price error %.2g (target <= 1e-4), %d calibrations (target <= 12) in %.1f s; %s\n",
            fit$mixingFactor, fit$fit$error, fit$calibrations,
            proc.time()[["elapsed"]] - started, load()))
print(fit$trials, row.names = FALSE)
