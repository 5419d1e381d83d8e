# The SLV leverage calibrated to the Andreasen-Huge local volatility of a
# steep index-like surface (bench/index-surface.R), by both calibrations,
# over 1, 3 and 5 years at mixing factors 0.25, 0.5 and 0.75, with the
# package's defaults: whether each calibration succeeds, its time, and the
# repricing of the quotes up to its horizon (repricingReport()'s defaults):
# mean and max absolute error from 1 month on, max under 1 month. The same
# calibrations with the defaults of the package before this benchmark
# existed (Fokker-Planck 101 x 201, 30 to 1,000 steps a year; Monte Carlo
# 182 steps a year, 101 bins, 2^14 paths, the local volatility passed as it
# is) are timed in the same run, side by side, with the machine's load.
#
#     OMP_NUM_THREADS=1 R_LIBS=.lib Rscript bench/slv-index-surface.R [cores] [horizons] \
#         [methods] [calibrationType]
#
# `horizons` in years and `methods` ("FokkerPlanck", "MonteCarlo") separated
# by commas; by default 1,3,5 and both.
# Runs up to `cores` (default 4, at most 4) calibrations at a time, each in a
# forked process with one OpenMP thread; `calibrationType` of the Andreasen-Huge
# local volatility ("Call", the package's default, or "Put", whose local
# volatility reprices the deep out-of-the-money puts of the long maturities:
# bench/local-vol-repricing.R).
source("bench/index-surface.R")

args <- commandArgs(trailingOnly = TRUE)
cores <- min(4, if (length(args) >= 1) as.integer(args[1]) else 4)
horizons <- if (length(args) >= 2) as.numeric(strsplit(args[2], ",")[[1]]) else c(1, 3, 5)
methods <- if (length(args) >= 3) strsplit(args[3], ",")[[1]] else c("FokkerPlanck", "MonteCarlo")
calibrationType <- if (length(args) >= 4) args[4] else "Call"
if (Sys.getenv("OMP_NUM_THREADS") != "1") {
    stop("run with OMP_NUM_THREADS=1: QuantLib's parallel loops on a shared machine ",
         "make the timings meaningless", call. = FALSE)
}
mixings <- c(0.25, 0.5, 0.75)
today <- Sys.Date()
spot <- indexSpot

quotes <- indexSurface(today)
heston <- indexHeston(quotes)
# The rich 5-year wing is a butterfly arbitrage at one strike; built anyway,
# as a market's surface would be.
surface <- suppressWarnings(localVolFromImpliedVols(today, quotes, hestonProcess = heston,
                                                    calibrationType = calibrationType,
                                                    allowArbitrage = TRUE))

# The defaults before: every slot given, the local volatility as it is.
previousFDMParams <- function() {
    new("HestonSLVFDMParams", greensAlgorithm = "Gaussian", transformationType = "Log",
        fdmSchemeType = "ModifiedCraigSneyd", xGrid = 101, vGrid = 201,
        tMaxStepsPerYear = 1000, tMinStepsPerYear = 30, tStepNumberDecay = 2,
        predictionCorrectionSteps = 2, x0Density = 0.1, localVolEpsProb = 1e-4,
        maxIntegrationIterations = 10000, vLowerEps = 1e-5, vUpperEps = 1e-5,
        vMin = 2.5e-6, v0Density = 1, vLowerBoundDensity = 0.1, vUpperBoundDensity = 0.9,
        leverageFctPropEps = 1e-5)
}
previousMCParams <- function() {
    new("HestonSLVMCParams", qmc = TRUE, timeStepsPerYear = 182, nBins = 101,
        calibrationPaths = 2^14)
}

calibrations <- list(
    FokkerPlanck = list(
        current = function(end, process) HestonSLVFDMModel(today, end, surface$localVol, process,
                                                           HestonSLVFDMParams()),
        previous = function(end, process) HestonSLVFDMModel(today, end, surface$localVol, process,
                                                            previousFDMParams())),
    MonteCarlo = list(
        current = function(end, process) HestonSLVMCModel(today, end, surface$localVol, process,
                                                          HestonSLVMCParams()),
        # The module's class: the local volatility handed on unshifted.
        previous = function(end, process) new(skarvelModule()$HestonSLVMCModel, today, end,
                                              surface$localVol, process,
                                              previousMCParams())))[methods]

run <- function(job) {
    process <- heston
    process@mixingFactor <- job$mixing
    end <- today + round(365 * job$horizon)
    warnings <- character()
    started <- proc.time()[["elapsed"]]
    outcome <- withCallingHandlers(tryCatch({
        model <- calibrations[[job$method]][[job$defaults]](end, process)
        value <- model$leverageFunction(job$horizon / 2, spot)
        list(model = model, succeeded = is.finite(value))
    }, error = function(e) list(succeeded = FALSE, error = conditionMessage(e))),
    warning = function(w) {
        warnings <<- c(warnings, conditionMessage(w))
        invokeRestart("muffleWarning")
    })
    seconds <- proc.time()[["elapsed"]] - started
    result <- data.frame(method = job$method, defaults = job$defaults, horizon = job$horizon,
                         mixing = job$mixing, succeeded = outcome$succeeded,
                         seconds = seconds, mean = NA, max = NA, maxShort = NA,
                         repricingSeconds = NA)
    if (job$defaults == "current" && outcome$succeeded) {
        started <- proc.time()[["elapsed"]]
        report <- repricingReport(outcome$model,
                                  quotes = quotes[quotes$maturity <= end, ])
        result$repricingSeconds <- proc.time()[["elapsed"]] - started
        days <- as.numeric(report$maturity - today)
        error <- abs(report$error)
        result$mean <- mean(error[days >= 30], na.rm = TRUE)
        result$max <- max(error[days >= 30], na.rm = TRUE)
        result$maxShort <- max(error[days < 30], na.rm = TRUE)
        result$withoutVol <- sum(is.na(error))
    }
    attr(result, "warnings") <- warnings
    attr(result, "error") <- outcome$error
    result
}

jobs <- do.call(c, lapply(horizons, function(horizon) do.call(c, lapply(mixings, function(mixing)
    do.call(c, lapply(intersect(names(calibrations), methods), function(method) lapply(c("current", "previous"),
        function(defaults) list(method = method, defaults = defaults, horizon = horizon,
                                mixing = mixing))))))))
# The longest first, so that the workers finish together.
jobs <- jobs[order(-vapply(jobs, `[[`, numeric(1), "horizon"))]

cat(sprintf("Index surface: %d quotes, %d maturities; Andreasen-Huge (%s) error at the quotes: max %.3g, mean %.3g vol points\n",
            nrow(quotes), length(unique(quotes$maturity)), calibrationType,
            100 * surface$calibrationError[["max"]], 100 * surface$calibrationError[["mean"]]))
cat(sprintf("Heston: kappa %g, theta %g, sigma %g, rho %g, v0 %g\n", heston@kappa, heston@theta,
            heston@sigma, heston@rho, heston@v0))
cat("load before:", system("uptime", intern = TRUE), "\n")
results <- parallel::mclapply(jobs, run, mc.cores = cores, mc.preschedule = FALSE)
cat("load after: ", system("uptime", intern = TRUE), "\n\n")

table <- do.call(rbind, lapply(results, function(r) r[setdiff(names(r), "withoutVol")]))
current <- table[table$defaults == "current", ]
previous <- table[table$defaults == "previous", ]
key <- function(x) paste(x$method, x$horizon, x$mixing)
current$previousSeconds <- previous$seconds[match(key(current), key(previous))]
current$previousSucceeded <- previous$succeeded[match(key(current), key(previous))]
current$timeRatio <- current$seconds / current$previousSeconds
current <- current[order(current$method, current$horizon, current$mixing), ]
cat("Errors in vol points (mean and max from 1 month on, max under 1 month); seconds of\n",
    "each calibration with the current defaults and with the previous ones, one core each:\n", sep = "")
print(current[c("method", "horizon", "mixing", "succeeded", "seconds", "mean", "max",
                "maxShort", "previousSucceeded", "previousSeconds", "timeRatio",
                "repricingSeconds")], row.names = FALSE, digits = 3)

cat("\nWarnings:\n")
for (r in results) {
    for (w in c(attr(r, "warnings"), attr(r, "error"))) {
        cat(sprintf("  %s %s, %g years, mixing %g: %s\n", r$method, r$defaults, r$horizon,
                    r$mixing, w))
    }
}
