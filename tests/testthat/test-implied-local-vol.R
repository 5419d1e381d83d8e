# Dupire local volatility from implied volatility quotes.

# Out-of-the-money implied volatilities of `process` (leverage 1: pure
# Heston), maturities by strikes, from the package's vanilla pricer.
hestonQuotes <- function(process, days, strikes) {
    quotes <- expand.grid(strike = strikes, days = days)
    priced <- hestonSLVOptionPricer(today(), quotes$strike,
                                    ifelse(quotes$strike < process@spot, "PUT", "CALL"),
                                    maturityDate = today() + quotes$days,
                                    hestonProcess = process)
    matrix(priced$impliedVol, length(days), byrow = TRUE)
}

# The table of the first releases, 10 steps per maturity interval by 61 spots,
# to which some figures below refer.
oldDefaultTimes <- function(maturityTimes) {
    starts <- c(0, maturityTimes[-length(maturityTimes)])
    unlist(Map(function(a, b) a + (b - a) * seq_len(10) / 10, starts, maturityTimes))
}
oldDefaultSpots <- function(strikes) {
    margin <- log(max(strikes) / min(strikes)) / 4
    exp(seq(log(min(strikes)) - margin, log(max(strikes)) + margin, length.out = 61))
}

test_that("a flat implied volatility gives a flat local volatility equal to it", {
    strikes <- c(70, 90, 100, 110, 140)
    markets <- list(
        numbers = list(spot = 100),
        curves = list(hestonProcess = HestonProcess(r = 0.03, q = function(t) 0.01 + 0.02 * t)))
    for (market in names(markets)) {
        surface <- do.call(localVolFromImpliedVols,
                           c(list(today(), today() + c(30, 91, 365), strikes,
                                  matrix(0.25, 3, 5)), markets[[market]],
                             method = "splineDupire"))
        expect_equal(range(surface$localVols), c(0.25, 0.25), tolerance = 1e-12,
                     label = market)
        expect_equal(surface$localVol(c(0.001, 0.5, 3), c(1, 100, 1e4)), rep(0.25, 3),
                     tolerance = 1e-12, label = market)
        expect_equal(surface$impliedVol(0.7, c(80, 120)), c(0.25, 0.25), tolerance = 1e-12)
    }
})

test_that("the table holds Dupire's formula in strike of the interpolated call prices", {
    # Independent of the total-variance form: Dupire's equation in strike,
    # sigma^2 = (dC/dT + (r - q) K dC/dK + q C) / (K^2 / 2 d2C/dK2), by central
    # differences (steps 1e-4 years, 0.1% of the strike) of the Black prices of
    # the surface's own interpolated implied volatility, at table nodes inside
    # the maturity intervals. A skew up to two years makes every term of the
    # formula count. The two agree to 2e-5 over the quoted strikes and to
    # 1.6e-4 at 164, past the last strike, where the 45-day call is worth
    # 1e-5 and its differences lose digits: tolerance 5e-4.
    r <- 0.03
    q <- 0.01
    days <- c(91, 182, 365, 730)
    strikes <- seq(60, 160, by = 10)
    k <- log(strikes / 100)
    vols <- t(sapply(days / 365, function(t) 0.25 - 0.1 * k / sqrt(t) + 0.1 * k^2))
    surface <- localVolFromImpliedVols(today(), today() + days, strikes, vols,
                                       spot = 100, r = r, q = q, method = "splineDupire",
                                       times = oldDefaultTimes(days / 365),
                                       spots = oldDefaultSpots(strikes))
    call <- function(t, strike) {
        forward <- 100 * exp((r - q) * t)
        exp(-r * t) * blackScholesCall(forward, strike, t, surface$impliedVol(t, strike))
    }
    dupire <- function(t, strike) {
        dT <- 1e-4
        dK <- 1e-3 * strike
        c0 <- call(t, strike)
        cT <- (call(t + dT, strike) - call(t - dT, strike)) / (2 * dT)
        cK <- (call(t, strike + dK) - call(t, strike - dK)) / (2 * dK)
        cKK <- (call(t, strike + dK) - 2 * c0 + call(t, strike - dK)) / dK^2
        sqrt((cT + (r - q) * strike * cK + q * c0) / (strike^2 / 2 * cKK))
    }
    nodes <- expand.grid(i = c(5, 14, 25, 36), j = c(10, 20, 31, 42, 52))
    expect_lt(max(abs(dupire(surface$times[nodes$i], surface$spots[nodes$j]) -
                      surface$localVols[cbind(nodes$i, nodes$j)])), 5e-4)
})

test_that("the local volatility of Heston quotes is the Heston local volatility", {
    # Quotes at 10, 20 and 30 days, strikes 85 to 115, priced on the pricer's
    # default grid; the two surfaces agree to 6e-4 at 14 to 28 days and spots
    # 90 to 110. The tolerance, 2e-3 (0.2 vol points), leaves room for the
    # finite-difference noise of the quotes, which the Dupire derivatives
    # amplify.
    process <- fellerProcess()
    days <- c(10, 20, 30)
    strikes <- seq(85, 115, by = 5)
    surface <- localVolFromImpliedVols(today(), today() + days, strikes,
                                       hestonQuotes(process, days, strikes), process,
                                       method = "splineDupire")
    heston <- fellerLocalVol30()$localVol
    times <- c(14, 21, 28) / 365
    spots <- c(90, 95, 100, 105, 110)
    expect_lt(max(abs(outer(times, spots, surface$localVol) -
                      onGrid(heston, times, spots))), 2e-3)
})

test_that("SLV calibrated to the local volatility of the quotes reprices them", {
    # A parametric skew at 30, 60 and 90 days that a Heston model does not
    # fit (the leverage must bend it), Fokker-Planck calibration on a 51 x 51
    # grid, repricing on the pricer's default grid: the implied volatilities
    # come back within 0.35 vol points (the outer put at 85 is the worst, the
    # at-the-money ones within 0.15), tolerance 0.5 vol points.
    process <- fellerProcess(r = flatRate(0.01))
    days <- c(30, 60, 90)
    strikes <- seq(85, 115, by = 5)
    k <- log(strikes / 100)
    quotes <- t(sapply(days / 365, function(t) 0.22 - 0.2 * k + 0.6 * k^2 - 0.05 * t))
    surface <- localVolFromImpliedVols(today(), today() + days, strikes, quotes, process,
                                       method = "splineDupire")
    model <- HestonSLVFDMModel(today(), today() + max(days), surface$localVol, process,
                               fdmParams())
    options <- expand.grid(strike = strikes, days = days)
    repriced <- hestonSLVOptionPricer(today(), options$strike,
                                      ifelse(options$strike < 100, "PUT", "CALL"),
                                      maturityDate = today() + options$days,
                                      hestonProcess = process, leverageFct = model)
    errors <- matrix(repriced$impliedVol, length(days), byrow = TRUE) - quotes
    expect_lt(max(abs(errors)), 0.005)
})

test_that("quotes with calendar arbitrage are refused, naming maturity and strike", {
    strikes <- c(90, 100, 110)
    maturities <- today() + c(30, 60, 90)
    vols <- matrix(0.2, 3, 3)
    # Total variance at 100 falls from 60 to 90 days: 0.2^2 * 60 > 0.16^2 * 90.
    vols[3, 2] <- 0.16
    # The quotes themselves are refused first, for either method.
    expect_error(localVolFromImpliedVols(today(), maturities, strikes, vols, spot = 100,
                                         method = "splineDupire"),
                 sprintf("^calendar arbitrage in the quotes: the call of %s at strike 100 .* the later %s",
                         format(maturities[2]), format(maturities[3])))
    # Allowed, the spline's own check of its interpolated smiles says the same.
    warnings <- character()
    withCallingHandlers(
        localVolFromImpliedVols(today(), maturities, strikes, vols, spot = 100,
                                method = "splineDupire", allowArbitrage = TRUE),
        warning = function(w) {
            warnings <<- c(warnings, conditionMessage(w))
            invokeRestart("muffleWarning")
        })
    expect_true(any(grepl(sprintf("calendar arbitrage.*from maturity %s to maturity %s at strike 100",
                                  format(maturities[2]), format(maturities[3])), warnings)))
    # A higher quote of the earlier maturity is refused alike.
    vols <- matrix(0.2, 3, 3)
    vols[1, 3] <- 0.3
    expect_error(localVolFromImpliedVols(today(), maturities, strikes, vols, spot = 100,
                                         method = "splineDupire"),
                 sprintf("the call of %s at strike 110 .* the later %s",
                         format(maturities[1]), format(maturities[2])))
})

test_that("the floor and the cap are applied where the local variance leaves them, with warnings", {
    # Flat 0.2 to 30 days; from 30 to 60 days the total variance grows at the
    # rate `vol^2` (the local volatility of that interval is `vol`).
    cases <- data.frame(vol = c(0.005, 4), bound = c(0.01, 3),
                        message = c("below 0.01 or undefined \\(floored at 0.01\\)",
                                    "above 3 \\(capped\\)"))
    for (i in seq_len(nrow(cases))) {
        laterVol <- sqrt((0.2^2 * 30 + cases$vol[i]^2 * 30) / 60)
        warnings <- character()
        surface <- withCallingHandlers(
            localVolFromImpliedVols(today(), today() + c(30, 60), c(90, 110),
                                    rbind(c(0.2, 0.2), c(laterVol, laterVol)),
                                    spot = 100, method = "splineDupire",
                                    times = oldDefaultTimes(c(30, 60) / 365),
                                    spots = oldDefaultSpots(c(90, 110))),
            warning = function(w) {
                warnings <<- c(warnings, conditionMessage(w))
                invokeRestart("muffleWarning")
            })
        bounded <- surface$times > 30 / 365
        expect_equal(surface$localVols[bounded, ], matrix(cases$bound[i], 10, 61))
        expect_equal(surface$localVols[!bounded, ], matrix(0.2, 10, 61))
        # A later vol of 2.83 is also warned of as an implausible quote.
        warnings <- grep("^local volatility", warnings, value = TRUE)
        expect_length(warnings, 1)
        expect_match(warnings, paste0(cases$message[i], " at 610 of 1220 points of the table: ",
                                      "times 0.09041 to 0.1644, spots 85.6 to 115.7"))
    }
})

test_that("impossible quotes and markets are refused with a sentence naming the argument", {
    maturities <- today() + c(30, 60)
    strikes <- c(90, 110)
    vols <- matrix(0.2, 2, 2)
    call <- function(...) {
        arguments <- modifyList(list(referenceDate = today(), maturities = maturities,
                                     strikes = strikes, vols = vols, spot = 100),
                                list(...))
        conditionMessage(conditionOf(do.call(localVolFromImpliedVols, arguments)))
    }
    expect_match(call(maturities = rev(maturities)), "maturities must be increasing dates")
    expect_match(call(maturities = today() + c(0, 30)), "maturities must be increasing dates")
    expect_match(call(strikes = 100, vols = matrix(0.2, 2, 1)), "strikes must be at least two")
    expect_match(call(vols = matrix(0.2, 2, 3)), "vols must be a 2 x 2 matrix")
    expect_match(call(vols = matrix(c(0.2, NA, 0.2, 0.2), 2)), "vols must be positive")
    expect_match(call(spot = -1), "spot must be a single positive number")
    expect_match(call(spot = NULL), "give the spot and rate curves")
    expect_match(call(hestonProcess = list(spot = 100)), "hestonProcess must be a HestonProcess")
    expect_match(call(volFloor = 0.5, volCap = 0.4, method = "splineDupire"),
                 "0 < volFloor < volCap")
})

test_that("print and plot show the surface", {
    surface <- localVolFromImpliedVols(today(), today() + c(30, 91), c(90, 100, 110),
                                       rbind(c(0.22, 0.2, 0.19), c(0.21, 0.2, 0.195)),
                                       spot = 100, method = "splineDupire")
    expect_output(print(surface), "Dupire local volatility from implied volatilities")
    file <- tempfile(fileext = ".pdf")
    grDevices::pdf(file)
    expect_identical(plot(surface), surface)
    grDevices::dev.off()
    expect_gt(file.size(file), 0)
})
