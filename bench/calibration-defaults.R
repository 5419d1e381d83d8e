# Cost and accuracy of the leverage calibration for a few settings of
# HestonSLVFDMParams() and HestonSLVMCParams(). The SLV model is calibrated to
# the local volatility of its own Heston model (HestonLocalVolSurface), so the
# exact leverage is 1: the error is max |L(t, s) - 1| around the money, at
# times T/4, T/2, 3T/4 and T and at spots 100 exp(z 0.2 sqrt(t)) for
# z = -1, -0.5, 0, 0.5, 1 (one standard deviation either side). The Heston
# process satisfies Feller's condition (kappa 1, theta 0.04, sigma 0.3,
# rho -0.5, v0 0.04, r = q = 0); the last rows calibrate the benchmark model of
# HestonProcess(), which does not (2 kappa theta = 0.13 < sigma^2 = 0.33).
# Seconds are the elapsed time of the calibration alone, on one core:
#     R_LIBS=.lib taskset -c 3 Rscript bench/calibration-defaults.R
library(Skarvel)

today <- Sys.Date()
feller <- HestonProcess(kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5, v0 = 0.04)

leverageError <- function(lev, years) {
    t <- years * c(0.25, 0.5, 0.75, 1)
    grid <- expand.grid(t = t, z = c(-1, -0.5, 0, 0.5, 1))
    s <- 100 * exp(grid$z * 0.2 * sqrt(grid$t))
    max(abs(mapply(lev, grid$t, s) - 1))
}

calibrate <- function(constructor, settings, days, process, localVol) {
    params <- do.call(if (constructor == "FDM") HestonSLVFDMParams else HestonSLVMCParams,
                      settings)
    build <- if (constructor == "FDM") HestonSLVFDMModel else HestonSLVMCModel
    model <- build(today, today + days, localVol, process, params)
    lev <- model$leverageFunction
    seconds <- system.time(lev(0.01, 100))[["elapsed"]]
    data.frame(method = constructor,
               settings = paste(names(settings), unlist(settings), sep = " = ",
                                collapse = ", "),
               days = days, seconds = round(seconds, 2),
               maxError = signif(leverageError(lev, days / 365), 3))
}

fdmCases <- list(list(xGrid = 51, vGrid = 51), list(xGrid = 51, vGrid = 101),
                 list(xGrid = 101, vGrid = 101), list(xGrid = 101, vGrid = 201),
                 list(xGrid = 201, vGrid = 201),
                 list(xGrid = 101, vGrid = 101, tMaxStepsPerYear = 200))
mcCases <- list(list(calibrationPaths = 2^12, nBins = 51),
                list(calibrationPaths = 2^14, nBins = 101),
                list(calibrationPaths = 2^15, nBins = 201),
                list(calibrationPaths = 2^13, nBins = 51, timeStepsPerYear = 52),
                list(calibrationPaths = 2^14, nBins = 51, timeStepsPerYear = 52),
                list(calibrationPaths = 2^14, nBins = 101, timeStepsPerYear = 52),
                list(calibrationPaths = 2^15, nBins = 101, timeStepsPerYear = 52))

rows <- list()
for (days in c(90, 365)) {
    seconds <- system.time(surface <- HestonLocalVolSurface(today, today + days, feller))
    cat(sprintf("Heston local volatility over %d days: %.1f s\n", days, seconds[["elapsed"]]))
    localVol <- surface$localVol
    for (settings in fdmCases)
        rows[[length(rows) + 1]] <- print(calibrate("FDM", settings, days, feller, localVol))
    for (settings in mcCases)
        rows[[length(rows) + 1]] <- print(calibrate("MC", settings, days, feller, localVol))
}

# The benchmark model, which violates Feller's condition, on the defaults.
benchmark <- HestonProcess()
surface <- HestonLocalVolSurface(today, today + 90, benchmark)
for (settings in list(list(), list(xGrid = 201, vGrid = 201)))
    rows[[length(rows) + 1]] <- print(cbind(
        calibrate("FDM", settings, 90, benchmark, surface$localVol), process = "benchmark"))
rows[[length(rows) + 1]] <- print(cbind(
    calibrate("MC", list(), 90, benchmark, surface$localVol), process = "benchmark"))

cat("\n")
table <- do.call(rbind, lapply(rows, function(r) r[, 1:5]))
table$process <- c(rep("Feller", length(rows) - 3), rep("benchmark", 3))
print(table, row.names = FALSE)
