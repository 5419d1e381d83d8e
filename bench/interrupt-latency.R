# How soon a user interrupt stops each long native computation: each case
# runs in a child R process, with numbers and tables as inputs (nothing calls
# back into R), and gets SIGINT `after` seconds into the call. Prints, per
# case, how the call ended and the seconds from the signal to its end.
#     R_LIBS=.lib Rscript bench/interrupt-latency.R [after] [case ...]
args <- commandArgs(trailingOnly = TRUE)
after <- if (length(args) >= 1) as.numeric(args[[1]]) else 2

longComputation <- function(case) {
    day <- Sys.Date()
    process <- HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1, theta = 0.04,
                             sigma = 0.3, rho = -0.5, v0 = 0.04)
    localVol <- localVolFromGrid(c(0, 1, 2), c(50, 100, 150),
                                 matrix(c(0.25, 0.2, 0.22), 3, 3, byrow = TRUE))
    bigFokkerPlanck <- HestonSLVFDMParams(xGrid = 401, vGrid = 201,
                                          tMaxStepsPerYear = 2000, tMinStepsPerYear = 200)
    smileVols <- function(maturities, strikes) {
        k <- log(strikes / 100)
        t(sapply(as.numeric(maturities - day) / 365,
                 function(t) 0.2 - 0.1 * k / sqrt(t + 0.25) + 0.2 * k^2))
    }
    switch(case,
        "Fokker-Planck calibration, 2 years, 401 x 201" = {
            model <- HestonSLVFDMModel(day, day + 730, localVol, process, bigFokkerPlanck)
            function() model$leverageFunction(1, 100)
        },
        "Fokker-Planck calibration to Andreasen-Huge" = {
            maturities <- day + c(30, 91, 182, 365, 730)
            strikes <- seq(70, 130, by = 10)
            surface <- localVolFromImpliedVols(day, maturities, strikes,
                                               smileVols(maturities, strikes), spot = 100,
                                               r = 0.02, q = 0.01)
            model <- HestonSLVFDMModel(day, day + 730, surface$localVol, process,
                                       bigFokkerPlanck)
            function() model$leverageFunction(1, 100)
        },
        "Monte Carlo calibration, 2^16 paths, 365 steps" = {
            model <- HestonSLVMCModel(day, day + 365, localVol, process,
                                      HestonSLVMCParams(timeStepsPerYear = 365, nBins = 101,
                                                        calibrationPaths = 2^16))
            function() model$leverageFunction(0.5, 100)
        },
        "forward-start, 2^21 antithetic pairs" = function()
            hestonSLVForwardOptionPricer(resetDate = day + 91, maturityDate = day + 365,
                                         nPaths = 2^21, hestonProcess = process),
        "FD vanilla, 2000 / 1000 / 500" = function()
            hestonSLVOptionPricer(strike = 100, maturityDate = day + 365,
                                  hestonProcess = process, leverageFct = localVol,
                                  tGrid = 2000, xGrid = 1000, vGrid = 500),
        "FD barrier, 2000 / 1000 / 500" = function()
            hestonSLVBarrierPricer(barrier = 80, rebate = 0, barrierType = "DOWNOUT",
                                   strike = 100, maturityDate = day + 365,
                                   hestonProcess = process, leverageFct = localVol,
                                   tGrid = 2000, xGrid = 1000, vGrid = 500),
        "Heston local volatility, 5 years" = function()
            HestonLocalVolSurface(day, day + 5 * 365, process),
        "Andreasen-Huge, 156 x 101 quotes" = {
            maturities <- day + seq(7, 1092, by = 7)
            strikes <- seq(50, 150, by = 1)
            vols <- smileVols(maturities, strikes)
            function() localVolFromImpliedVols(day, maturities, strikes, vols, spot = 100,
                                               r = 0.02, q = 0.01)
        })
}

cases <- c("Fokker-Planck calibration, 2 years, 401 x 201",
           "Fokker-Planck calibration to Andreasen-Huge",
           "Monte Carlo calibration, 2^16 paths, 365 steps",
           "forward-start, 2^21 antithetic pairs", "FD vanilla, 2000 / 1000 / 500",
           "FD barrier, 2000 / 1000 / 500", "Heston local volatility, 5 years",
           "Andreasen-Huge, 156 x 101 quotes")
if (length(args) >= 2) cases <- args[-1]

interruptedAfter <- function(case) {
    started <- tempfile("interrupt-latency-")
    on.exit(unlink(started))
    child <- callr::r_bg(function(case, longComputation, started) {
        library(Skarvel)
        environment(longComputation) <- globalenv()
        run <- longComputation(case)
        file.create(started)
        outcome <- tryCatch({ run(); "finished" }, interrupt = function(i) "interrupted",
                            error = function(e) conditionMessage(e))
        list(outcome = outcome, ended = Sys.time())
    }, args = list(case = case, longComputation = longComputation, started = started),
    libpath = .libPaths())
    on.exit(child$kill(), add = TRUE)
    while (!file.exists(started) && child$is_alive()) Sys.sleep(0.02)
    Sys.sleep(after)
    sent <- Sys.time()
    tools::pskill(child$get_pid(), tools::SIGINT)
    child$wait(600000)
    result <- child$get_result()
    data.frame(case = case, outcome = result$outcome,
               seconds = as.numeric(result$ended - sent, units = "secs"))
}

cat(sprintf("SIGINT %.1f s into each call; load average %s\n", after,
            strsplit(readLines("/proc/loadavg"), " ")[[1]][1]))
for (case in cases) {
    row <- interruptedAfter(case)
    cat(sprintf("%-48s %-12s %6.2f s after the interrupt\n", row$case, row$outcome,
                row$seconds))
}
