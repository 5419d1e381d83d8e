# The Fokker-Planck calibration reads its local volatility without
# extrapolation on a spot grid that widens with the horizon: every surface the
# package makes must accept every positive spot, far beyond its own data.

test_that("every kind of local volatility calibrates over a horizon whose grid outgrows its data", {
    quotes <- steepQuotes()
    andreasenHuge <- localVolFromImpliedVols(today(), quotes, hestonProcess = steepProcess())
    spline <- localVolFromImpliedVols(today(), quotes, hestonProcess = steepProcess(),
                                      method = "splineDupire")
    process <- fellerProcess()
    process@mixingFactor <- 0.5
    # A leverage near 0.2 (a local volatility of 20% on a variance of 1).
    source <- HestonSLVMCModel(today(), today() + 30, 0.2,
                               HestonProcess(spot = 100, r = 0, q = 0, kappa = 1, theta = 1,
                                             sigma = 0.3, rho = -0.5, v0 = 1),
                               mcParams(calibrationPaths = 512, nBins = 11))
    queried <- numeric()
    localVols <- list(
        constant = 0.25,
        grid = localVolFromGrid(c(0.05, 0.2), c(90, 100, 110),
                                rbind(c(0.3, 0.25, 0.22), c(0.29, 0.25, 0.23))),
        rFunction = function(t, s) {
            queried <<- c(queried, s)
            0.2 + 0.1 * min(1, abs(log(s / 100)))
        },
        hestonSurface = fellerLocalVol30(),
        andreasenHuge = andreasenHuge$localVol,
        splineDupire = spline$localVol,
        calibratedModel = asLeverageFunction(source))
    params <- fdmParams(xGrid = 51, vGrid = 51, tMaxStepsPerYear = 50, tMinStepsPerYear = 10)
    for (kind in names(localVols)) {
        model <- HestonSLVFDMModel(today(), today() + 1095, localVols[[kind]], process, params)
        expect_warning(value <- model$leverageFunction(1, 100), NA, label = kind)
        expect_true(is.finite(value), label = kind)
        expect_true(all(is.finite(Skarvel:::calibratedLeverageGrid(model)$values)),
                    label = kind)
    }
    # The spot grid reaches beyond the Andreasen-Huge strike grid, which
    # extends the quoted strikes tenfold.
    expect_lt(min(queried), andreasenHuge$strikeRange[1])
    expect_gt(max(queried), andreasenHuge$strikeRange[2])
})
