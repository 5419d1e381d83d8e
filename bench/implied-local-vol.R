# Cost of the spline Dupire local volatility built from implied volatility
# quotes: the time to build the surface from a 10 x 20 quote grid (maturities
# 1 month to 2 years, strikes 60 to 150, a parametric skew), the cost of one
# call of its local volatility function against a plain R function returning
# a constant, and the time of a Fokker-Planck calibration to each of the two.
# Then the accuracy its default table allows: a skewed smile at 1, 3, 6 and
# 12 months, strikes 70 to 130, repriced under pure local volatility from
# tables of 10 steps per maturity interval by 61 spots (the first releases'
# default), the default (steps of a day by 301 spots) and one twice as fine
# in both directions. All measured side by side in this run.
#     R_LIBS=.lib Rscript bench/implied-local-vol.R
library(Skarvel)

today <- Sys.Date()
days <- round(seq(30, 730, length.out = 10))
strikes <- seq(60, 150, length.out = 20)
process <- HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1, theta = 0.04,
                         sigma = 0.3, rho = -0.5, v0 = 0.04)
k <- log(strikes / 100)
vols <- t(sapply(days / 365, function(t) 0.2 - 0.1 * k / sqrt(t + 0.25) + 0.1 * k^2))

median_seconds <- function(runs, expr) {
    expr <- substitute(expr)
    env <- parent.frame()
    median(replicate(runs, system.time(eval(expr, env))[["elapsed"]]))
}

build <- median_seconds(20, surface <- localVolFromImpliedVols(today, today + days, strikes,
                                                                vols, process,
                                                                method = "splineDupire"))
cat(sprintf("build from %d x %d quotes (table %d times x %d spots): %.1f ms\n",
            length(days), length(strikes), length(surface$times), length(surface$spots),
            1000 * build))

tabulated <- surface$localVol
constant <- function(t, s) 0.2
calls <- 2e5
t <- runif(calls, 0, 2)
s <- runif(calls, 60, 150)
perCall <- function(f) {
    seconds <- system.time(for (i in seq_len(calls)) f(t[i], s[i]))[["elapsed"]]
    seconds / calls
}
tabulatedCall <- perCall(tabulated)
constantCall <- perCall(constant)
cat(sprintf("one call from R: tabulated %.2f us, constant %.2f us, ratio %.1f\n",
            1e6 * tabulatedCall, 1e6 * constantCall, tabulatedCall / constantCall))

params <- new("HestonSLVFDMParams", greensAlgorithm = "Gaussian",
              transformationType = "Log", fdmSchemeType = "ModifiedCraigSneyd",
              xGrid = 51, vGrid = 51, tMaxStepsPerYear = 200, tMinStepsPerYear = 25,
              tStepNumberDecay = 2, predictionCorrectionSteps = 2, x0Density = 0.1,
              localVolEpsProb = 1e-4, maxIntegrationIterations = 10000,
              vLowerEps = 1e-8, vUpperEps = 1e-8, vMin = 0, v0Density = 1,
              vLowerBoundDensity = 1, vUpperBoundDensity = 1, leverageFctPropEps = 1e-6)
calibration <- function(localVol) {
    model <- HestonSLVFDMModel(today, today + 365, localVol, process, params)
    leverage <- model$leverageFunction
    system.time(leverage(0.5, 100))[["elapsed"]]
}
tabulatedCalibration <- calibration(tabulated)
constantCalibration <- calibration(constant)
cat(sprintf("Fokker-Planck calibration, 1 year, 51 x 51: tabulated %.2f s, constant %.2f s, ratio %.2f\n",
            tabulatedCalibration, constantCalibration,
            tabulatedCalibration / constantCalibration))
cat(sprintf("building the surface costs %.3f of the calibration to it\n",
            build / tabulatedCalibration))

smileDays <- c(30, 91, 182, 365)
smileStrikes <- seq(70, 130, by = 10)
ks <- log(smileStrikes / 100)
smile <- t(sapply(smileDays / 365, function(t) 0.2 - 0.1 * ks / sqrt(t + 0.25) + 0.2 * ks^2))
tables <- list(
    "10 per interval x 61" = list(times = unlist(Map(function(a, b) a + (b - a) * (1:10) / 10,
                                                     c(0, smileDays[-4]) / 365, smileDays / 365)),
                                  spots = exp(seq(log(70) - log(130 / 70) / 4,
                                                  log(130) + log(130 / 70) / 4, length.out = 61))),
    "default (daily x 301)" = list(times = NULL, spots = NULL),
    "half-daily x 601" = list(times = seq(0.5, 730) / 730,
                              spots = exp(seq(log(70) - log(130 / 70) / 4,
                                              log(130) + log(130 / 70) / 4, length.out = 601))))
for (name in names(tables)) {
    seconds <- system.time({
        dupire <- suppressWarnings(localVolFromImpliedVols(
            today, today + smileDays, smileStrikes, smile, spot = 100, r = 0.02, q = 0.01,
            method = "splineDupire", times = tables[[name]]$times, spots = tables[[name]]$spots))
        summaryByMaturity <- summary(repricingReport(dupire))
    })[["elapsed"]]
    cat(sprintf("spline Dupire, table %s (%.0f s): mean abs error by maturity %s, max %s vol points\n",
                name, seconds, paste(sprintf("%.3f", summaryByMaturity$meanAbsError), collapse = " "),
                paste(sprintf("%.3f", summaryByMaturity$maxAbsError), collapse = " ")))
}
