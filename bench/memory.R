# Resident memory across many pricings and many models made and collected,
# and the release of every R function the native objects held. Prints the
# process's resident set size (VmRSS) before and after each run; flat means
# within a few MB. `make memory`; counts can be scaled down with
# SKARVEL_MEMORY_SCALE, e.g. `SKARVEL_MEMORY_SCALE=0.1 make memory`.
library(Skarvel)

scale <- as.numeric(Sys.getenv("SKARVEL_MEMORY_SCALE", "1"))
count <- function(n) max(1, round(n * scale))

residentKb <- function() {
    line <- grep("^VmRSS:", readLines("/proc/self/status"), value = TRUE)
    as.numeric(gsub("[^0-9]", "", line))
}
settled <- function() { for (i in 1:3) invisible(gc()); residentKb() }

day <- Sys.Date()
# R functions whose environments report their collection.
released <- new.env()
released$count <- 0
released$made <- 0
watched <- function(f) {
    released$made <- released$made + 1
    witness <- new.env()
    reg.finalizer(witness, function(e) released$count <- released$count + 1)
    environment(f) <- witness
    parent.env(witness) <- globalenv()
    f
}

# A Heston process whose rate curves are watched.
process <- function() new("HestonProcess", r = watched(function(t) 0.01),
                          q = watched(function(t) 0), spot = 100, kappa = 1, theta = 0.04,
                          sigma = 0.3, rho = -0.5, v0 = 0.04)

pricings <- list(
    vanilla = function(lev) hestonSLVOptionPricer_(day, 100, "CALL", "EUROPEAN", day + 91,
                                                   process(), lev, 2, 5, 3, 0, "Douglas"),
    barrier = function(lev) hestonSLVBarrierPricer_(day, 80, 1, "DOWNOUT", 100, "CALL",
                                                    day + 91, process(), lev, 2, 5, 3, 0,
                                                    "Douglas"),
    doubleNoTouch = function(lev) hestonSLVDoubleNoTouchBarrierPricer_(
        day, 80, 120, 0, "KNOCKOUT", 100, "CALL", "CASHORNOTHING", day + 91, process(), lev,
        2, 5, 3, 0, "Hundsdorfer"),
    forwardStart = function(lev) hestonSLVForwardOptionPricer(day, 1, day + 30, "CALL",
                                                              day + 91, 4, process(), lev),
    blackScholes = function(lev) bsDoubleNoTouchBarrierPricer(day, 80, 120, 0, "KNOCKOUT",
                                                              100, "CALL", "CASHORNOTHING",
                                                              day + 91, 100, 0, 0.02, 0.2))

mcParams <- new("HestonSLVMCParams", qmc = TRUE, timeStepsPerYear = 52, nBins = 5,
                calibrationPaths = 64)
fdmParams <- HestonSLVFDMParams(xGrid = 21, vGrid = 11, tMaxStepsPerYear = 52,
                                tMinStepsPerYear = 12, vLowerEps = 1e-8, vUpperEps = 1e-8,
                                vMin = 0, vLowerBoundDensity = 1, vUpperBoundDensity = 1)
models <- list(
    HestonSLVMCModel = function(lv) HestonSLVMCModel(day, day + 30, lv, process(),
                                                     mcParams)$leverageFunction(0.05, 100),
    HestonSLVFDMModel = function(lv) HestonSLVFDMModel(day, day + 10, lv, process(),
                                                       fdmParams)$leverageFunction(0.01, 100),
    HestonLocalVolSurface = function(lv) HestonLocalVolSurface(day, day + 8,
                                                               process())$localVol(0.01, 100))

failing <- function(t, s) stop("leverage failed")

# Runs `step(i)` n times after a warm-up of `warmUp` calls, printing VmRSS
# around the n calls and the number of watched functions made and released.
measure <- function(label, n, step, warmUp = 20) {
    for (i in seq_len(warmUp)) step(i)
    before <- settled()
    released$count <- 0
    released$made <- 0
    started <- proc.time()[["elapsed"]]
    for (i in seq_len(n)) step(i)
    after <- settled()
    cat(sprintf("%-46s %7d calls  VmRSS %7.1f MB -> %7.1f MB (%+6.1f MB)  %6.1f s  R functions made %d, released %d\n",
                label, n, before / 1024, after / 1024, (after - before) / 1024,
                proc.time()[["elapsed"]] - started, released$made, released$count))
    invisible(after - before)
}

# The first thousand or so pricings raise VmRSS once, by about 20 MB, while
# R's heap and the C allocator reach their working size: 2,000 calls warm up.
growth <- c(
    pricings = measure("pricer calls (all five pricers in turn)", count(10000), function(i)
        pricings[[(i - 1) %% length(pricings) + 1]](watched(function(t, s) 1)),
        warmUp = count(2000)),
    failing = measure("pricer calls failing in the leverage", count(2000), function(i)
        try(pricings[[(i - 1) %% 4 + 1]](watched(failing)), silent = TRUE)),
    caught = measure("pricer calls left by a caught warning", count(2000), function(i)
        tryCatch(pricings[[(i - 1) %% 4 + 1]](watched(function(t, s) warning("w"))),
                 warning = identity)))
for (name in names(models)) {
    growth[[name]] <- measure(paste(name, "made, used and collected"), count(1000),
                              function(i) models[[name]](watched(function(t, s) 0.2)))
}
growth[["failing calibration"]] <- measure(
    "HestonSLVMCModel failing in localVol", count(1000),
    function(i) try(models$HestonSLVMCModel(watched(failing)), silent = TRUE))
cat(sprintf("\nlargest growth %.1f MB (%s)\n", max(growth) / 1024,
            names(growth)[which.max(growth)]))
