# Warnings of calibrations gone wrong; print and summary of the models.

test_that("a calibrated leverage that leaves the band or is not finite warns, naming where", {
    # A local volatility ten times the process's volatility after 0.05 years
    # needs a leverage near 10; a local volatility of 1e200 in a corner (an
    # infinite one is refused as it is returned) overflows the leverage
    # there. Both by Monte Carlo, which keeps such values.
    cases <- list(
        band = list(function(t, s) if (t > 0.05) 2 else 0.2,
                    paste0("leaves \\[0.01, 5\\] at [0-9]+ points of its grid within 3 standard ",
                           "deviations of the spot \\([0-9.]+ at time 0.0[5-9]")),
        nonFinite = list(function(t, s) if (!is.na(s) && s > 110 && t > 0.03) 1e200 else 0.2,
                         "is not finite at [0-9]+ points of its grid \\(Inf at time 0.0[3-9][0-9]*, spot 1[1-9]"))
    for (case in names(cases)) {
        model <- HestonSLVMCModel(today(), today() + 30, cases[[case]][[1]], fellerProcess(),
                                  mcParams())
        expect_warning(model$leverageFunction(0.01, 100),
                       paste0("HestonSLVMCModel: the calibrated leverage ", cases[[case]][[2]],
                              ".*see \\?HestonSLVMCModel"), label = case)
        # Once: the model's method is the native one again.
        expect_warning(model$leverageFunction(0.02, 100), NA)
        expect_output(print(summary(model)), "outside \\[0.01, 5\\] within 3 standard deviations of the spot, at [0-9]+ points; the worst")
    }
})

test_that("a healthy calibration does not warn, and prints its leverage range", {
    model <- HestonSLVFDMModel(today(), today() + 30, function(t, s) 0.2, fellerProcess(),
                               fdmParams(31, 21))
    expect_output(print(model), paste0("HestonSLVFDMModel: Heston SLV leverage calibrated by ",
                                       "Fokker-Planck.*R function.*mixing factor 1; Feller ratio ",
                                       "2 kappa theta / \\(mixing sigma\\)\\^2 = 0.889 \\(Feller's ",
                                       "condition fails\\).*grid 31 x 21.*not calibrated yet"))
    lev <- model$leverageFunction
    expect_warning(value <- lev(0.05, 100), NA)
    expect_true(is.finite(value))
    expect_output(print(model), "calibrated: leverage from [0-9.]+ to [0-9.]+ on a grid of")
    expect_output(print(summary(model)), "finite on its whole grid, and within \\[0.01, 5\\] within 3")
})

test_that("the warning comes after the calibration, so warn = 2 leaves a calibrated model", {
    previous <- options(warn = 2)
    on.exit(options(previous))
    model <- HestonSLVMCModel(today(), today() + 30, function(t, s) if (t > 0.05) 2 else 0.2,
                              fellerProcess(), mcParams())
    expect_error(model$leverageFunction(0.01, 100), "the calibrated leverage leaves")
    options(previous)
    expect_false(is.null(Skarvel:::calibratedLeverageGrid(model)))
    expect_true(is.finite(model$leverageFunction(0.01, 100)))
})

test_that("the models print what they were built from", {
    surface <- localVolFromImpliedVols(today(), fellerQuotes(days = c(14, 30)),
                                       hestonProcess = fellerProcess())
    model <- HestonSLVMCModel(today(), today() + 30, surface$localVol, fellerProcess(),
                              mcParams())
    expect_output(print(model), paste0("HestonSLVMCModel.*Monte Carlo.*Andreasen-Huge local ",
                                       "volatility of 26 quotes \\(2 maturities\\).*2048 paths ",
                                       "\\(Sobol\\), 100 steps a year and 0 mandatory dates, 21 bins.*not calibrated"))
    expect_output(print(summary(model)), "not calibrated yet")
    expect_output(print(fellerLocalVol30()),
                  "HestonLocalVolSurface: the local volatility of a Heston model")
})
