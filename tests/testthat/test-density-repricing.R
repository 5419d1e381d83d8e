# Repricing from the density a Fokker-Planck calibration keeps. One model,
# calibrated once to a flat local volatility of 0.2 over 90 days on a
# 101 x 101 grid, serves every test: a calibration takes seconds.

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
            model <- HestonSLVFDMModel(today(), today() + 90, 0.2, process,
                                       keepDensity(params, c(dates, today() + 200)))
            plain <- HestonSLVFDMModel(today(), today() + 90, 0.2, process, params)
            quotes <- impliedVolQuotes(rep(dates, each = 5), rep(c(85, 92, 100, 108, 115), 2),
                                       0.2)
            fixture <<- list(process = process, params = params, dates = dates, model = model,
                             plain = plain, quotes = quotes)
        }
        fixture
    }
})

test_that("a flat surface reprices to its flat vol from the kept density, with the leverage unchanged", {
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

test_that("the kept density states its memory, and each model needs its own marked settings", {
    f <- densityFixture()
    kept <- keptDensity(f$model)
    # The peak: one 101 x 101 slice of doubles per time step.
    slice <- 101 * 101 * 8
    expect_equal(attr(kept, "peakBytes") %% slice, 0)
    expect_gt(attr(kept, "peakBytes") / slice, 10)
    expect_lt(attr(kept, "keptBytes"), attr(kept, "peakBytes") / 100)
    expect_null(keptDensity(f$plain))
    marked <- keepDensity(f$params, today() + 30)
    HestonSLVFDMModel(today(), today() + 30, 0.2, f$process, marked)
    expect_error(HestonSLVFDMModel(today(), today() + 30, 0.2, f$process, marked),
                 "already keep the density of another model")
    expect_error(keepDensity(HestonSLVMCParams(), today() + 30), "HestonSLVFDMParams")
    expect_error(keepDensity(f$params, 30), "at must be a date")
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
