# A user interrupt (Ctrl-C, SIGINT) stops a long native computation within
# seconds, as R's interrupt, and leaves the session usable. Real signals, sent
# to a child R process: a mishandled one cannot take the test runner down.

test_that("an interrupt ends long native computations within seconds, and the session prices and calibrates on", {
    skip_on_os("windows")
    dir <- tempfile("interrupts-")
    dir.create(dir)
    on.exit(unlink(dir, recursive = TRUE))
    # Each would run much longer than it is given before the interrupt: the
    # first two at least 30 s uninterrupted (on the development machine the
    # calibration took about 2 minutes, the forward-start pricing about 2.5).
    long <- c("fokkerPlanckCalibration", "forwardStartPricing", "monteCarloCalibration",
              "finiteDifferencePricing", "hestonLocalVol", "andreasenHuge", "modelDensity",
              "fokkerPlanckAgain", "monteCarloAgain")
    child <- callr::r_bg(function(dir, long, helpers) {
        library(Skarvel)
        sys.source(helpers, envir = environment())
        day <- Sys.Date()
        market <- interruptMarket()
        moderate <- moderateCalibrations(market, day)
        interrupted <- lapply(moderate, function(model) model())
        maturities <- day + seq(7, 1092, by = 7)
        strikes <- seq(50, 150, by = 1)
        k <- log(strikes / 100)
        vols <- t(sapply(as.numeric(maturities - day) / 365,
                         function(t) 0.2 - 0.1 * k / sqrt(t + 0.25) + 0.2 * k^2))
        computations <- list(
            fokkerPlanckCalibration = function()
                HestonSLVFDMModel(day, day + 730, market$localVol, market$process,
                                  HestonSLVFDMParams(xGrid = 401, vGrid = 201,
                                                     tMaxStepsPerYear = 2000,
                                                     tMinStepsPerYear = 200))$leverageFunction(1, 100),
            forwardStartPricing = function()
                hestonSLVForwardOptionPricer(resetDate = day + 91, maturityDate = day + 365,
                                             nPaths = 2^21, hestonProcess = market$process),
            monteCarloCalibration = function()
                HestonSLVMCModel(day, day + 365, market$localVol, market$process,
                                 HestonSLVMCParams(timeStepsPerYear = 365, nBins = 101,
                                                   calibrationPaths = 2^15))$leverageFunction(0.5, 100),
            finiteDifferencePricing = function()
                hestonSLVOptionPricer(strike = 100, maturityDate = day + 365,
                                      hestonProcess = market$process,
                                      leverageFct = market$localVol,
                                      tGrid = 2000, xGrid = 1000, vGrid = 500),
            hestonLocalVol = function() HestonLocalVolSurface(day, day + 5 * 365, market$process),
            andreasenHuge = function()
                localVolFromImpliedVols(day, maturities, strikes, vols, spot = 100,
                                        r = 0.02, q = 0.01),
            # A calibration of 0.06 s, then the model's density on a grid
            # that takes tens of seconds.
            modelDensity = function()
                keptDensity(HestonSLVFDMModel(
                    day, day + 365, market$localVol, market$process,
                    keepDensity(HestonSLVFDMParams(xGrid = 31, vGrid = 11, tMaxStepsPerYear = 100,
                                                   tMinStepsPerYear = 20),
                                day + c(182, 365), xGrid = 800, vGrid = 200,
                                tGridPerYear = 4000))),
            fokkerPlanckAgain = function() interrupted$fokkerPlanck$leverageFunction(0.5, 100),
            monteCarloAgain = function() interrupted$monteCarlo$leverageFunction(0.5, 100))
        outcomes <- list()
        for (name in long) {
            run <- computations[[name]]
            file.create(file.path(dir, paste0(name, ".started")))
            started <- Sys.time()
            outcome <- tryCatch({ run(); "finished" }, interrupt = function(i) "interrupted",
                                error = function(e) conditionMessage(e))
            outcomes[[name]] <- list(outcome = outcome, started = started, ended = Sys.time())
            file.create(file.path(dir, paste0(name, ".ended")))
        }
        # The interrupted models calibrate as models never interrupted do,
        # and price alike.
        points <- expand.grid(t = c(0.1, 0.5, 0.9), s = c(80, 100, 120))
        leverage <- function(model) mapply(model$leverageFunction, points$t, points$s)
        fresh <- lapply(moderate, function(model) model())
        price <- function(leverageFct)
            hestonSLVOptionPricer(strike = c(90, 100), maturityDate = day + 91,
                                  hestonProcess = market$process,
                                  leverageFct = leverageFct)$value
        list(outcomes = outcomes, fresh = lapply(fresh, leverage),
             again = lapply(interrupted, leverage),
             freshPrices = lapply(fresh, price), againPrices = lapply(interrupted, price),
             localVolPrice = price(market$localVol))
    }, args = list(dir = dir, long = long,
                   helpers = normalizePath(test_path("helper-interrupts.R"))),
    libpath = .libPaths())
    on.exit(child$kill(), add = TRUE, after = FALSE)

    waitFor <- function(file, seconds) {
        deadline <- Sys.time() + seconds
        while (!file.exists(file) && child$is_alive() && Sys.time() < deadline)
            Sys.sleep(0.05)
        file.exists(file)
    }
    sent <- list()
    for (name in long) {
        expect_true(waitFor(file.path(dir, paste0(name, ".started")), 120), label = name)
        Sys.sleep(0.5)
        sent[[name]] <- Sys.time()
        tools::pskill(child$get_pid(), tools::SIGINT)
        if (!waitFor(file.path(dir, paste0(name, ".ended")), 30))
            break
    }
    expect_named(sent, long)
    expect_true(file.exists(file.path(dir, paste0(name, ".ended"))),
                label = paste(name, "stopped within 30 s of the interrupt"))
    skip_if_not(file.exists(file.path(dir, paste0(name, ".ended"))))
    child$wait(120000)
    result <- child$get_result()

    for (name in long) {
        outcome <- result$outcomes[[name]]
        expect_identical(outcome$outcome, "interrupted", label = name)
        # the interrupt reached the computation, not the R code before it
        expect_gt(as.numeric(sent[[name]] - outcome$started, units = "secs"), 0.3)
        expect_lt(as.numeric(outcome$ended - sent[[name]], units = "secs"), 15)
    }
    expect_identical(result$again, result$fresh)
    expect_true(all(is.finite(unlist(result$fresh))))
    expect_identical(result$againPrices, result$freshPrices)
    expected <- hestonSLVOptionPricer(strike = c(90, 100), maturityDate = today() + 91,
                                      hestonProcess = interruptMarket()$process,
                                      leverageFct = interruptMarket()$localVol)
    expect_identical(result$localVolPrice, expected$value)
})
