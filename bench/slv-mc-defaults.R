# How the Monte Carlo calibration's settings hold at the short end: each
# candidate calibrates the leverage to the Andreasen-Huge local volatility of
# the index surface (bench/index-surface.R) for several Heston processes and
# mixing factors, and is judged by its time and by the repricing
# (repricingReport()'s defaults) of every quote under 1 month and every
# second one from 1 month up to the horizon. "previous" is the module's
# class at the former defaults (the local volatility as it is, 182 steps a
# year, no mandatory dates); "default" is HestonSLVMCModel() with
# HestonSLVMCParams(); the others hand the module's class the local
# volatility read `fraction` of a step later, as HestonSLVMCModel() does
# with its own fraction. The measurements behind the defaults of
# HestonSLVMCParams().
#
#     OMP_NUM_THREADS=1 R_LIBS=.lib Rscript bench/slv-mc-defaults.R [horizon] [cores] \
#         [candidates] [Heston sets]
source("bench/index-surface.R")
source("bench/candidate-runs.R")

args <- commandArgs(trailingOnly = TRUE)
horizon <- if (length(args) >= 1) as.numeric(args[1]) else 1
cores <- min(4, if (length(args) >= 2) as.integer(args[2]) else 4)
today <- Sys.Date()
quotes <- indexSurface(today)
surface <- suppressWarnings(localVolFromImpliedVols(today, quotes, hestonProcess = indexHeston(quotes),
                                                    allowArbitrage = TRUE))
end <- today + round(365 * horizon)
short <- quotes[quotes$maturity < today + 30, ]
long <- quotes[quotes$maturity <= end & quotes$maturity >= today + 30, ]
repriced <- rbind(short, long[seq(1, nrow(long), by = 2), ])

hestonSets <- list(
    index = c(kappa = 2, theta = 0.06, sigma = 0.6, rho = -0.7, v0 = 0.03),
    richerStart = c(kappa = 2, theta = 0.06, sigma = 0.6, rho = -0.7, v0 = 0.05),
    steep = c(kappa = 1.2, theta = 0.05, sigma = 0.66, rho = -0.75, v0 = 0.03))

none <- as.Date(character())
# dates NULL: the quoted maturities and the first 30 days.
candidates <- list(
    previous = list(steps = 182, bins = 101, dates = none, fraction = 0),
    default = list(constructor = TRUE),
    shifted182 = list(steps = 182, bins = 101, dates = none, fraction = 1),
    shifted182dates = list(steps = 182, bins = 101, dates = NULL, fraction = 1),
    shifted365dates = list(steps = 365, bins = 101, dates = NULL, fraction = 1),
    quarter182dates = list(steps = 182, bins = 101, dates = NULL, fraction = 0.25),
    half182dates = list(steps = 182, bins = 101, dates = NULL, fraction = 0.5),
    threeQuarters182dates = list(steps = 182, bins = 101, dates = NULL, fraction = 0.75),
    half182dates2p15 = list(steps = 182, bins = 101, dates = NULL, fraction = 0.5,
                            paths = 2^15),
    half182dates201 = list(steps = 182, bins = 201, dates = NULL, fraction = 0.5),
    half182dates2p16 = list(steps = 182, bins = 101, dates = NULL, fraction = 0.5,
                            paths = 2^16))
if (length(args) >= 3) candidates <- candidates[strsplit(args[3], ",")[[1]]]
if (length(args) >= 4) hestonSets <- hestonSets[strsplit(args[4], ",")[[1]]]

run <- function(job) {
    h <- hestonSets[[job$heston]]
    process <- HestonProcess(spot = indexSpot, r = indexRate, q = indexDividendYield,
                             kappa = h[["kappa"]], theta = h[["theta"]], sigma = h[["sigma"]],
                             rho = h[["rho"]], v0 = h[["v0"]], mixingFactor = job$mixing)
    candidate <- candidates[[job$candidate]]
    started <- proc.time()[["elapsed"]]
    model <- if (isTRUE(candidate$constructor)) {
        HestonSLVMCModel(today, end, surface$localVol, process, HestonSLVMCParams())
    } else {
        params <- HestonSLVMCParams(timeStepsPerYear = candidate$steps, nBins = candidate$bins,
                                    calibrationPaths = if (is.null(candidate$paths)) 2^14
                                                       else candidate$paths,
                                    mandatoryDates = candidate$dates)
        params <- Skarvel:::withMandatoryDates(params, today, end, surface$localVol)
        localVol <- if (candidate$fraction == 0) surface$localVol else
            Skarvel:::stepAheadLocalVol(surface$localVol, Skarvel:::monteCarloCalibrationTimes(
                today, end, params), candidate$fraction)
        # The module's class, kept as the R constructor keeps its models, so
        # that it reprices as they do.
        Skarvel:::skarvelModel(new(skarvelModule()$HestonSLVMCModel, today, end, localVol,
                                   process, params),
                               "HestonSLVMCModel",
                               list(referenceDate = today, endDate = end, localVol = localVol,
                                    hestonProcess = process, params = params))
    }
    ok <- is.finite(suppressWarnings(model$leverageFunction(horizon / 2, indexSpot)))
    seconds <- proc.time()[["elapsed"]] - started
    report <- repricingReport(model, quotes = repriced)
    error <- abs(report$error)
    isShort <- report$maturity < today + 30
    data.frame(heston = job$heston, mixing = job$mixing, candidate = job$candidate,
               succeeded = ok, seconds = seconds, maxShort = max(error[isShort], na.rm = TRUE),
               mean = mean(error[!isShort], na.rm = TRUE), max = max(error[!isShort], na.rm = TRUE),
               withoutVol = sum(is.na(error)))
}

cat(sprintf("horizon %g years, %d quotes repriced; load before: %s\n", horizon, nrow(repriced),
            system("uptime", intern = TRUE)))
invisible(runCandidates(hestonSets, c(0.25, 0.5, 0.75), candidates, run, cores))
