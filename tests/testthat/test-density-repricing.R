# Repricing from the density a Fokker-Planck calibrated model keeps: the
# calibration's own, and the model's (solved after the calibration by the
# transposed steps of the finite-difference pricer). The models, calibrated
# once to a flat local volatility of 0.2 over 90 days on a 101 x 101 grid,
# serve every test: a calibration takes seconds.

densityFixture <- local({
    fixture <- NULL
    function() {
        if (is.null(fixture)) {
            process <- HestonProcess(r = 0.02, q = 0.01, kappa = 1.5, theta = 0.04,
                                     sigma = 0.4, rho = -0.7, v0 = 0.04)
            params <- HestonSLVFDMParams(xGrid = 101, vGrid = 101, tMaxStepsPerYear = 1000,
                                         tMinStepsPerYear = 30, tStepNumberDecay = 2,
                                         vLowerEps = 1e-5, vUpperEps = 1e-5)
            dates <- today() + c(45, 90)
            keptAt <- c(dates, today() + 200)
            model <- HestonSLVFDMModel(today(), today() + 90, 0.2, process,
                                       keepDensity(params, keptAt, from = "calibration"))
            # The model's density on the finite-difference grid it is checked on.
            grid <- list(xGrid = 200, vGrid = 50, tGridPerYear = 200)
            ownDensity <- HestonSLVFDMModel(today(), today() + 90, 0.2, process,
                                            do.call(keepDensity, c(list(params, keptAt), grid)))
            plain <- HestonSLVFDMModel(today(), today() + 90, 0.2, process, params)
            quotes <- impliedVolQuotes(rep(dates, each = 5), rep(c(85, 92, 100, 108, 115), 2),
                                       0.2)
            fixture <<- list(process = process, params = params, dates = dates, model = model,
                             ownDensity = ownDensity, grid = grid, plain = plain,
                             quotes = quotes)
        }
        fixture
    }
})

test_that("a flat surface reprices to its flat vol from the calibration's density, with the leverage unchanged", {
    # Measured: within 0.07 vol points from 85 to 115, 0.096 before the
    # density was corrected for the spread of its linear interpolation (the
    # finite-difference pricer on the same model is 0.1 to 0.3 below the
    # flat vol, on 200 x 50 as on 400 x 100).
    f <- densityFixture()
    report <- repricingReport(f$model, f$quotes)
    expect_identical(unique(report$pricedBy), "density")
    expect_lt(max(abs(report$error)), 0.08)
    leverage <- function(model) mapply(model$leverageFunction, c(0.05, 0.2, 0.2), c(90, 100, 110))
    expect_identical(leverage(f$model), leverage(f$plain))
    expect_identical(leverage(f$ownDensity), leverage(f$plain))
})

test_that("the model's own density prices as the finite-difference pricer on its grid", {
    # Measured: within 0.0068 vol points at 200 x 50 (0.0065 at 400 x 100),
    # both 0.09 to 0.26 below the flat vol: the calibrated leverage's own
    # error on this coarse calibration grid, which the calibration's density
    # does not show. A grid four times coarser is 0.04 apart.
    f <- densityFixture()
    own <- repricingReport(f$ownDensity, f$quotes)
    fd <- do.call(repricingReport, c(list(f$ownDensity, f$quotes, method = "finiteDifference"),
                                     f$grid))
    expect_identical(unique(own$pricedBy), "density")
    expect_lt(max(abs(own$modelVol - fd$modelVol)), 2e-4)
})

test_that("the model's density follows the curves' forward rates step by step", {
    # Rates rising then falling and a dividend yield running off, so that
    # each step's forward rates differ: measured within 0.0069 vol points of
    # the pricer, as with flat curves.
    f <- densityFixture()
    process <- HestonProcess(r = zeroRateCurve(c(0, 0.1, 0.25), c(0.01, 0.06, 0.03)),
                             q = zeroRateCurve(c(0, 0.25), c(0.03, 0)), kappa = 1.5,
                             theta = 0.04, sigma = 0.4, rho = -0.7, v0 = 0.04)
    model <- HestonSLVFDMModel(today(), today() + 90, 0.2, process,
                               do.call(keepDensity, c(list(f$params, f$dates), f$grid)))
    own <- repricingReport(model, f$quotes)
    fd <- do.call(repricingReport, c(list(model, f$quotes, method = "finiteDifference"), f$grid))
    expect_identical(unique(own$pricedBy), "density")
    expect_lt(max(abs(own$modelVol - fd$modelVol)), 2e-4)
})

test_that("the model's density is the same on any number of threads", {
    # Dates 10, 45 and 90 days out take two solves, which may run at once.
    f <- densityFixture()
    dates <- today() + c(10, 45, 90)
    quotes <- impliedVolQuotes(rep(dates, each = 3), rep(c(90, 100, 110), 3), 0.2)
    vols <- lapply(c(one = 1, three = 3), function(threads) {
        params <- keepDensity(f$params, dates, xGrid = 100, vGrid = 25, tGridPerYear = 100,
                              threads = threads)
        model <- HestonSLVFDMModel(today(), today() + 90, 0.2, f$process, params)
        repricingReport(model, quotes)$modelVol
    })
    expect_identical(vols$three, vols$one)
    expect_true(all(is.finite(vols$one)))
})

test_that("with a curve given as an R function the model's density is solved on R's thread", {
    # 3 threads asked: the same density and the same R calls as on one
    # thread, in a child process, as a call of R from another thread could
    # crash it.
    solved <- inChildProcess(function() {
        calls <- 0
        process <- HestonProcess(r = function(t) { calls <<- calls + 1; 0.02 }, q = 0.01)
        solve <- function(threads) {
            params <- keepDensity(HestonSLVFDMParams(xGrid = 51, vGrid = 21,
                                                     tMaxStepsPerYear = 200),
                                  Sys.Date() + c(10, 45), xGrid = 60, vGrid = 15,
                                  tGridPerYear = 100, threads = threads)
            model <- HestonSLVFDMModel(Sys.Date(), Sys.Date() + 45, 0.2, process, params)
            calls <<- 0
            kept <- keptDensity(model)
            vols <- repricingReport(model, impliedVolQuotes(Sys.Date() + c(10, 45), 100,
                                                            0.2))$modelVol
            list(vols = vols, calls = calls)
        }
        list(one = solve(1), three = solve(3))
    })
    expect_identical(solved$three$vols, solved$one$vols)
    expect_identical(solved$three$calls, solved$one$calls)
    expect_gt(solved$one$calls, 0)
})

test_that("density repricing agrees with the finite-difference pricer on the same model", {
    # The finite-difference pricer's own grid error on this model is up to
    # 0.3 vol points at 200 x 50 (it prices the flat surface below 0.2).
    f <- densityFixture()
    density <- repricingReport(f$model, f$quotes)
    fd <- repricingReport(f$model, f$quotes, method = "finiteDifference", xGrid = 200,
                          vGrid = 50)
    expect_identical(unique(fd$pricedBy), "finite differences")
    expect_lt(max(abs(density$modelVol - fd$modelVol)), 0.004)
})

test_that("quotes the density cannot price are priced by finite differences", {
    # A strike beyond the density's spot grid, a date it did not keep, and
    # a date after the model's end (asked for, not reached).
    f <- densityFixture()
    kept <- keptDensity(f$model)
    expect_identical(kept$date, f$dates)
    quotes <- impliedVolQuotes(today() + c(45, 45, 60), c(100, 3 * kept$highSpot[1], 100), 0.2)
    report <- repricingReport(f$model, quotes, tGridPerYear = 100, xGrid = 100, vGrid = 20)
    expect_identical(report$pricedBy, c("density", "finite differences", "finite differences"))
    expect_true(all(is.finite(report$modelVol[c(1, 3)])))
})

test_that("the kept density states its memory and time, and each model needs its own marked settings", {
    f <- densityFixture()
    kept <- keptDensity(f$model)
    # The peak: one 101 x 101 slice of doubles per time step.
    slice <- 101 * 101 * 8
    expect_equal(attr(kept, "peakBytes") %% slice, 0)
    expect_gt(attr(kept, "peakBytes") / slice, 10)
    expect_lt(attr(kept, "keptBytes"), attr(kept, "peakBytes") / 100)
    expect_identical(attr(kept, "solveSeconds"), 0)
    # The model's solve holds a few arrays of its 200 x 50 grid, and keeps
    # one slice a date.
    own <- keptDensity(f$ownDensity)
    expect_identical(own$date, f$dates)
    expect_gt(attr(own, "peakBytes"), 200 * 50 * 8 * 10)
    expect_lt(attr(own, "peakBytes"), 200 * 50 * 8 * 100)
    expect_equal(attr(own, "keptBytes"), 2 * 200 * 8 * 2)
    expect_gt(attr(own, "solveSeconds"), 0)
    expect_null(keptDensity(f$plain))
    marked <- keepDensity(f$params, today() + 30)
    HestonSLVFDMModel(today(), today() + 30, 0.2, f$process, marked)
    expect_error(HestonSLVFDMModel(today(), today() + 30, 0.2, f$process, marked),
                 "already keep the density of another model")
    expect_error(keepDensity(HestonSLVMCParams(), today() + 30), "HestonSLVFDMParams")
    expect_error(keepDensity(f$params, 30), "at must be a date")
    refusals <- list(list(from = "pricer", "from must be"), list(from = NA, "from must be"),
                     list(xGrid = 2, "xGrid must be"), list(vGrid = 10.5, "vGrid must be"),
                     list(tGridPerYear = 0, "tGridPerYear must be"),
                     list(tGridPerYear = NaN, "tGridPerYear must be"))
    for (refusal in refusals) {
        expect_error(do.call(keepDensity, c(list(f$params, today() + 30), refusal[1])),
                     refusal[[2]], label = names(refusal)[1])
    }
})

test_that("a repricing report signals its progress, one step per quote", {
    # Progress is off by default outside interactive sessions.
    old <- options(progressr.enable = TRUE)
    on.exit(options(old))
    f <- densityFixture()
    quotes <- rbind(f$quotes, impliedVolQuotes(today() + c(60, 60), c(95, 105), 0.2))
    for (method in c("density", "finiteDifference")) {
        steps <- 0
        withCallingHandlers(
            repricingReport(f$model, quotes, method = method, tGridPerYear = 100, xGrid = 100,
                            vGrid = 20),
            progression = function(p) {
                if (identical(p$type, "update")) steps <<- steps + p$amount
            })
        expect_equal(steps, nrow(quotes), label = method)
    }
})
