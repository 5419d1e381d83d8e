# How the Fokker-Planck calibration's settings hold across Heston parameter
# sets, mixing factors and horizons: each candidate calibrates the leverage
# to the Andreasen-Huge local volatility of the index surface
# (bench/index-surface.R) for several Heston processes, and is judged by its
# time and by the repricing of the quotes from 1 month up to its horizon
# (every second quote, repricingReport()'s defaults; "max") and of every
# quote under 1 month ("maxShort"). The measurements behind the defaults of
# HestonSLVFDMParams().
#
#     OMP_NUM_THREADS=1 R_LIBS=.lib Rscript bench/slv-fdm-defaults.R [horizon] [cores] \
#         [candidates] [Heston sets] [mixing factors] [every how many quotes]
source("bench/index-surface.R")
source("bench/candidate-runs.R")

args <- commandArgs(trailingOnly = TRUE)
horizon <- if (length(args) >= 1) as.numeric(args[1]) else 3
cores <- min(4, if (length(args) >= 2) as.integer(args[2]) else 4)
today <- Sys.Date()
quotes <- indexSurface(today)
# The 5-year wing quotes hold a butterfly arbitrage (bench/index-surface.R).
surface <- localVolFromImpliedVols(today, quotes, hestonProcess = indexHeston(quotes),
                                   allowArbitrage = TRUE)
end <- today + round(365 * horizon)
repriced <- quotes[quotes$maturity <= end & quotes$maturity >= today + 30, ]
stride <- if (length(args) >= 6) as.integer(args[6]) else 2
short <- quotes$maturity < today + 30
repriced <- rbind(quotes[short, ], repriced[seq(1, nrow(repriced), by = stride), ])

hestonSets <- list(
    index = c(kappa = 2, theta = 0.06, sigma = 0.6, rho = -0.7, v0 = 0.03),
    richerStart = c(kappa = 2, theta = 0.06, sigma = 0.6, rho = -0.7, v0 = 0.05),
    steep = c(kappa = 1.2, theta = 0.05, sigma = 0.66, rho = -0.75, v0 = 0.03),
    mild = c(kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5, v0 = 0.04))

base <- list(greensAlgorithm = "Gaussian", transformationType = "Log",
             fdmSchemeType = "ModifiedCraigSneyd", xGrid = 101, vGrid = 201,
             tMaxStepsPerYear = 1000, tMinStepsPerYear = 30, tStepNumberDecay = 2,
             predictionCorrectionSteps = 2, x0Density = 0.1, localVolEpsProb = 1e-4,
             maxIntegrationIterations = 10000, vLowerEps = 1e-5, vUpperEps = 1e-5,
             vMin = 2.5e-6, v0Density = 1, vLowerBoundDensity = 0.1,
             vUpperBoundDensity = 0.9, leverageFctPropEps = 1e-5)
candidates <- list(
    previous = list(),
    steps1000to100 = list(tMinStepsPerYear = 100),
    steps2000to100 = list(tMaxStepsPerYear = 2000, tMinStepsPerYear = 100),
    steps1000to200 = list(tMinStepsPerYear = 200),
    steps1000to100x151 = list(tMinStepsPerYear = 100, xGrid = 151),
    steps1000to100eps7 = list(tMinStepsPerYear = 100, vLowerEps = 1e-7, vUpperEps = 1e-7),
    steps1000to60 = list(tMinStepsPerYear = 60),
    steps1000to60eps7 = list(tMinStepsPerYear = 60, vLowerEps = 1e-7, vUpperEps = 1e-7),
    steps2000to60eps7 = list(tMaxStepsPerYear = 2000, tMinStepsPerYear = 60,
                             vLowerEps = 1e-7, vUpperEps = 1e-7),
    steps1000to60eps7v101 = list(tMinStepsPerYear = 60, vGrid = 101, vLowerEps = 1e-7,
                                 vUpperEps = 1e-7),
    # The present defaults (tMinStepsPerYear by horizon: 100 at 1 year, 60 at 3).
    current = list(tMinStepsPerYear = NA_real_, vLowerEps = 1e-7, vUpperEps = 1e-7),
    # Finer first steps that thin out sooner.
    start4000decay10 = list(tMaxStepsPerYear = 4000, tStepNumberDecay = 10,
                            tMinStepsPerYear = NA_real_, vLowerEps = 1e-7, vUpperEps = 1e-7),
    start8000decay10 = list(tMaxStepsPerYear = 8000, tStepNumberDecay = 10,
                            tMinStepsPerYear = NA_real_, vLowerEps = 1e-7, vUpperEps = 1e-7),
    start8000decay5 = list(tMaxStepsPerYear = 8000, tStepNumberDecay = 5,
                           tMinStepsPerYear = NA_real_, vLowerEps = 1e-7, vUpperEps = 1e-7),
    start8000decay10min150 = list(tMaxStepsPerYear = 8000, tStepNumberDecay = 10,
                                  tMinStepsPerYear = 150, vLowerEps = 1e-7, vUpperEps = 1e-7))
mixings <- c(0.25, 0.5, 0.75)
if (length(args) >= 3) candidates <- candidates[strsplit(args[3], ",")[[1]]]
if (length(args) >= 4) hestonSets <- hestonSets[strsplit(args[4], ",")[[1]]]
if (length(args) >= 5) mixings <- as.numeric(strsplit(args[5], ",")[[1]])

run <- function(job) {
    h <- hestonSets[[job$heston]]
    process <- HestonProcess(spot = indexSpot, r = indexRate, q = indexDividendYield,
                             kappa = h[["kappa"]], theta = h[["theta"]], sigma = h[["sigma"]],
                             rho = h[["rho"]], v0 = h[["v0"]], mixingFactor = job$mixing)
    params <- do.call(new, c("HestonSLVFDMParams", modifyList(base, candidates[[job$candidate]])))
    # NA: the value the R constructor chooses by horizon.
    warned <- FALSE
    started <- proc.time()[["elapsed"]]
    model <- HestonSLVFDMModel(today, end, surface$localVol, process, params)
    ok <- withCallingHandlers(tryCatch(is.finite(model$leverageFunction(horizon / 2, indexSpot)),
                                       error = function(e) FALSE),
                              warning = function(w) { warned <<- TRUE; invokeRestart("muffleWarning") })
    seconds <- proc.time()[["elapsed"]] - started
    error <- if (ok) abs(repricingReport(model, quotes = repriced)$error) else
        rep(NA, nrow(repriced))
    isShort <- repriced$maturity < today + 30
    data.frame(heston = job$heston, mixing = job$mixing, candidate = job$candidate,
               feller = 2 * h[["kappa"]] * h[["theta"]] / (job$mixing * h[["sigma"]])^2,
               succeeded = ok, warned = warned, seconds = seconds,
               mean = mean(error[!isShort], na.rm = TRUE),
               max = max(error[!isShort], na.rm = TRUE),
               maxShort = max(error[isShort], na.rm = TRUE), withoutVol = sum(is.na(error)))
}

cat(sprintf("horizon %g years, %d quotes repriced (%d under 1 month); load before: %s\n",
            horizon, nrow(repriced), sum(short), system("uptime", intern = TRUE)))
invisible(runCandidates(hestonSets, mixings, candidates, run, cores))
