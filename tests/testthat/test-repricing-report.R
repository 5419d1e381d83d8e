# Repricing reports of local volatilities and calibrated models.

# Small grids: the report's own figures are checked by hand, not its accuracy.
smallGrid <- list(tGridPerYear = 50, xGrid = 100, dampingSteps = 0)

test_that("the report's errors are those of pricings made by hand", {
    surface <- localVolFromImpliedVols(today(), steepQuotes(), hestonProcess = steepProcess())
    report <- do.call(repricingReport, c(list(surface), smallGrid))
    expect_s3_class(report, "repricingReport")
    expect_identical(names(report), c("maturity", "strike", "optionType", "impliedVol",
                                      "modelVol", "error", "pricedBy"))
    expect_identical(unique(report$pricedBy), "finite differences")
    # Pure local volatility, with the out-of-the-money option of each quote.
    process <- HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1, theta = 1,
                             sigma = 1e-3, rho = 0, v0 = 1)
    for (i in c(1, 9, 18)) {
        t <- yearFraction(today(), report$maturity[i])
        forward <- 100 * exp(0.01 * t)
        type <- if (report$strike[i] < forward) "PUT" else "CALL"
        priced <- hestonSLVOptionPricer_(today(), report$strike[i], type, "EUROPEAN",
                                         report$maturity[i], process, surface$localVol,
                                         max(50, ceiling(50 * t)), 100, 5, 0,
                                         "ModifiedCraigSneyd")
        expect_identical(report$optionType[i], type)
        expect_equal(report$modelVol[i], priced$impliedVol, tolerance = 1e-12)
        expect_equal(report$error[i], 100 * (priced$impliedVol - report$impliedVol[i]),
                     tolerance = 1e-12)
    }
    # The summary's figures are those of the rows.
    s <- summary(report)
    first <- report$maturity == report$maturity[1]
    expect_equal(s$meanAbsError[1], mean(abs(report$error[first])))
    expect_equal(s$maxAbsError[1], max(abs(report$error[first])))
    expect_identical(s$quotes, as.integer(table(report$maturity)))
})

test_that("a sparse steep surface is repriced under its local volatility", {
    # Andreasen-Huge from 18 quotes at 1 to 3 months, repriced on a coarse
    # grid (50 steps a year and at least 50 per option, 200 spots, no damping):
    # mean 0.024, max 0.09 vol points; bounds 0.1 and 0.3. A quote's own option
    # type is priced when given.
    quotes <- steepQuotes()
    surface <- localVolFromImpliedVols(today(), quotes, hestonProcess = steepProcess())
    report <- repricingReport(surface, tGridPerYear = 50, xGrid = 200, dampingSteps = 0)
    expect_lt(mean(abs(report$error)), 0.1)
    expect_lt(max(abs(report$error)), 0.3)
    quotes$optionType <- "CALL"
    calls <- repricingReport(surface, quotes[1:2, ], tGridPerYear = 50, xGrid = 200)
    expect_identical(calls$optionType, c("CALL", "CALL"))
})

test_that("a calibrated model is repriced with its own process and leverage", {
    quotes <- steepQuotes()
    process <- steepProcess(mixingFactor = 0.5)
    surface <- localVolFromImpliedVols(today(), quotes, hestonProcess = process)
    model <- HestonSLVMCModel(today(), today() + 91, surface$localVol, process, mcParams())
    report <- repricingReport(model, tGridPerYear = 50, xGrid = 100, vGrid = 25,
                              dampingSteps = 0)
    expect_identical(report$strike, quotes$strike)
    expect_match(attr(report, "model"), "HestonSLVMCModel, mixing factor 0.5")
    priced <- hestonSLVOptionPricer_(today(), quotes$strike[3], report$optionType[3],
                                     "EUROPEAN", quotes$maturity[3], process,
                                     model$leverageFunction, 50, 100, 25, 0,
                                     "ModifiedCraigSneyd")
    expect_equal(report$modelVol[3], priced$impliedVol, tolerance = 1e-12)
    # A local volatility function needs its market.
    expect_error(repricingReport(surface$localVol, quotes), "needs referenceDate and hestonProcess")
    expect_error(repricingReport(function(t, s) 0.2, referenceDate = today(),
                                 hestonProcess = process), "give the quotes")
    expect_error(repricingReport(42), "model must be a surface")
})

test_that("print, summary and plot show the report", {
    surface <- localVolFromImpliedVols(today(), steepQuotes(), hestonProcess = steepProcess())
    report <- repricingReport(surface, steepQuotes()[1:5, ], tGridPerYear = 50, xGrid = 100)
    expect_output(print(report), "Repricing of 5 quotes under pure local volatility")
    expect_output(print(summary(report)), "mean .*max .*\n.*meanAbsError")
    file <- tempfile(fileext = ".pdf")
    grDevices::pdf(file)
    expect_identical(plot(report), report)
    grDevices::dev.off()
    expect_gt(file.size(file), 0)
})

test_that("a report prices over the future plan with the same results as in the session", {
    # A local volatility function travels to the workers, and so does a
    # calibrated model.
    quotes <- impliedVolQuotes(today() + c(30, 30, 60, 60, 91), c(90, 110, 95, 105, 100), 0.2)
    process <- HestonProcess(r = 0.02, q = 0.01)
    report <- function() repricingReport(function(t, s) 0.2 + 0.1 * (s / 100 - 1)^2, quotes,
                                         today(), process, tGridPerYear = 50, xGrid = 60)
    inSession <- report()
    model <- HestonSLVFDMModel(today(), today() + 91, function(t, s) 0.2 + 0.1 * (s / 100 - 1)^2,
                               process, HestonSLVFDMParams(xGrid = 51, vGrid = 21,
                                                           tMaxStepsPerYear = 100))
    calibrated <- function() repricingReport(model, quotes, tGridPerYear = 50, xGrid = 60,
                                             vGrid = 20)
    calibratedInSession <- calibrated()
    # A surface of a module instance of this session is priced here: on a
    # worker it failed every quote ("NULL value passed as symbol address").
    surface <- HestonLocalVolSurface(today(), today() + 91, process)
    surfaceReport <- function() repricingReport(surface, quotes, tGridPerYear = 50, xGrid = 60)
    surfaceInSession <- surfaceReport()
    # The model travels as its calibrated grid, which prices as the model
    # (50 steps for each of these maturities).
    direct <- hestonSLVOptionPricer(today(), quotes$strike, calibratedInSession$optionType,
                                    "EUROPEAN", quotes$maturity, process, model, 50, 60, 20, 2,
                                    "ModifiedCraigSneyd")
    expect_identical(calibratedInSession$modelVol, direct$impliedVol)
    oldPlan <- future::plan(future::multisession, workers = 2)
    on.exit(future::plan(oldPlan), add = TRUE)
    expect_identical(report(), inSession)
    expect_identical(calibrated(), calibratedInSession)
    expect_identical(surfaceReport(), surfaceInSession)
    expect_true(all(is.finite(surfaceInSession$modelVol)))
})
