# Tabulated leverage: a Monte Carlo calibration over 30 days (helper-models.R
# settings) tabulated daily on spots 60 to 160 by 2.5.

skewedLocalVol <- function(t, s) 0.2 + 0.3 * log(s / 100)^2

calibratedModel <- local({
    model <- NULL
    function() {
        if (is.null(model))
            model <<- HestonSLVMCModel(today(), today() + 30, skewedLocalVol,
                                       fellerProcess(), mcParams())
        model
    }
})

tableTimes <- (0:30) / 365
tableSpots <- seq(60, 160, by = 2.5)

priceStrip <- function(leverage) {
    hestonSLVOptionPricer(strike = c(90, 100, 110), maturityDate = today() + 30,
                          hestonProcess = fellerProcess(), leverageFct = leverage)
}

test_that("a table keeps the model's leverage at its nodes and prices close to the model", {
    model <- calibratedModel()
    table <- leverageTable(model, tableTimes, tableSpots)
    file <- tempfile(fileext = ".rds")
    on.exit(unlink(file))
    saveRDS(table, file)
    restored <- readRDS(file)
    expect_identical(restored, table)
    lev <- model$leverageFunction
    expect_identical(onGrid(asLeverageFunction(restored), tableTimes, tableSpots),
                     onGrid(lev, tableTimes, tableSpots))
    expect_identical(unname(leverageSurface(model, tableTimes, tableSpots)),
                     restored$values)
    # Between the nodes the table interpolates the model's binned leverage: the
    # daily grid keeps values within 1e-2 and implied vols within 1e-3.
    fromModel <- priceStrip(lev)
    fromTable <- priceStrip(restored)
    expect_lt(max(abs(fromTable$value - fromModel$value)), 1e-2)
    expect_lt(max(abs(fromTable$impliedVol - fromModel$impliedVol)), 1e-3)
    # A later session reads the file and prices the same numbers.
    later <- inChildProcess(eval(bquote(function() {
        process <- new("HestonProcess", r = function(t) 0, q = function(t) 0,
                       spot = 100, kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5,
                       v0 = 0.04)
        hestonSLVOptionPricer(strike = c(90, 100, 110), maturityDate = .(today() + 30),
                              hestonProcess = process, leverageFct = readRDS(.(file)))
    })))
    expect_identical(later, fromTable)
})

test_that("the table interpolates bilinearly, is flat outside its grid and prints its ranges", {
    plane <- function(t, s) 1 + 0.5 * t + 0.002 * (s - 100)
    table <- leverageTable(plane, c(0, 0.5, 1), c(80, 100, 120))
    lev <- asLeverageFunction(table)
    expect_equal(lev(c(0.25, 0.75), c(90, 115)), plane(c(0.25, 0.75), c(90, 115)),
                 tolerance = 1e-14)
    expect_identical(lev(c(-1, 3), c(10, 500)), c(plane(0, 80), plane(1, 120)))
    expect_identical(leverageSurface(table, 0.5, c(80, 120)),
                     matrix(plane(0.5, c(80, 120)), 1, dimnames = list("0.5", c("80", "120"))))
    expect_output(print(table), "leverageTable: 3 times \\(0 to 1\\) x 3 spots \\(80 to 120\\)")
})

test_that("a table refuses values that are no leverage surface on its grid", {
    cases <- list(
        list(args = list(times = 1:2, spots = 1:3, values = matrix(1, 3, 2)),
             message = "values must be a 2 x 3 matrix (times by spots), not 3 x 2"),
        list(args = list(times = 1:2, spots = 1:2, values = matrix(c(1, 0, 1, 1), 2)),
             message = "values must be positive finite numbers"),
        list(args = list(times = c(1, 1), spots = 1:2, values = matrix(1, 2, 2)),
             message = "times must be finite and increasing"),
        list(args = list(x = 1, times = 1:2, spots = 1:2, values = matrix(1, 2, 2)),
             message = "give either a leverage to tabulate (x) or its values, not both"),
        list(args = list(times = 1:2, spots = 1:2),
             message = "give either a leverage to tabulate (x) or its values, not both"),
        list(args = list(x = function(t, s) NaN, times = 1:2, spots = 1:2),
             message = "values must be positive finite numbers"))
    expectErrorMessages(leverageTable, cases)
})

test_that("calibrating two underlyings on two workers equals calibrating each alone", {
    oldPlan <- future::plan(future::multisession, workers = 2)
    on.exit(future::plan(oldPlan), add = TRUE)
    underlyings <- data.frame(underlying = c("ABC", "XYZ"), spot = c(100, 40),
                              r = c(0, 0.03), kappa = 1, theta = 0.04, sigma = 0.3,
                              rho = -0.5, v0 = c(0.04, 0.06),
                              endDate = today() + c(30, 20))
    underlyings$localVol <- list(skewedLocalVol, function(t, s) 0.25)
    moneyness <- seq(0.6, 1.6, by = 0.05)
    tables <- calibrateLeverageTables(underlyings, mcParams(), moneyness = moneyness)
    expect_named(tables, c("ABC", "XYZ"))
    for (i in 1:2) {
        process <- hestonProcess(spot = underlyings$spot[i], r = flatRate(underlyings$r[i]),
                                 kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5,
                                 v0 = underlyings$v0[i])
        model <- HestonSLVMCModel(today(), underlyings$endDate[i], underlyings$localVol[[i]],
                                  process, mcParams())
        times <- seq(0, yearFraction(today(), underlyings$endDate[i]), length.out = 26)
        expect_identical(tables[[i]], leverageTable(model, times, underlyings$spot[i] * moneyness))
    }
    # The same tables from a batch scheduler (here its local stand-in).
    if (requireNamespace("future.batchtools", quietly = TRUE)) {
        oldOptions <- options(future.cache.path = file.path(tempdir(), "batchtools"))
        future::plan(future.batchtools::batchtools_local)
        expect_identical(calibrateLeverageTables(underlyings, mcParams(), moneyness = moneyness),
                         tables)
        future::plan(future::sequential)
        options(oldOptions)
    }
    # An underlying that cannot be calibrated fails alone, or stops the call.
    broken <- transform(underlyings, kappa = c(1, -1))
    expect_warning(partial <- calibrateLeverageTables(broken, mcParams(), moneyness = moneyness),
                   "1 of 2 underlyings failed (row 2)", fixed = TRUE)
    expect_identical(partial$ABC, tables$ABC)
    expect_identical(partial$XYZ, NA)
    expect_match(attr(partial, "errors")[["XYZ"]], "slot \"kappa\" must be positive")
    expect_true(is.na(attr(partial, "errors")[["ABC"]]))
    expect_error(calibrateLeverageTables(broken, mcParams(), moneyness = moneyness,
                                         stopOnError = TRUE),
                 "underlying 2: ")
    expect_error(calibrateLeverageTables(underlyings[, -1:-2], mcParams()),
                 "underlyings needs the columns spot")
    expect_error(calibrateLeverageTables(underlyings, fellerProcess()),
                 "params must be a HestonSLVFDMParams or a HestonSLVMCParams object")
})
