# Andreasen-Huge local volatility from implied volatility quotes.

test_that("a flat quoted surface gives back its volatility", {
    # Andreasen-Huge interpolates prices in time by one implicit step per
    # maturity interval, so its local volatility is not constant within an
    # interval (here from 0.235 to 0.29 between 1 and 12 months) but carries
    # the quoted variance: its root mean square over each interval after the
    # first is the flat 0.25 to within 3.6e-3; tolerance 5e-3. The surface's implied volatility
    # is 0.25 at the quotes (QuantLib's calibration error is 1e-13), and
    # pricing under it gives 0.25 back (repricing tests below).
    quotes <- impliedVolQuotes(today() + rep(c(30, 91, 365), each = 5),
                               rep(c(80, 90, 100, 110, 125), 3), 0.25)
    markets <- list(numbers = list(spot = 100, r = 0.03, q = 0.01),
                    curves = list(hestonProcess = HestonProcess(r = 0.03,
                                                                q = function(t) 0.01 + 0.02 * t)))
    for (market in names(markets)) {
        surface <- do.call(localVolFromImpliedVols, c(list(today(), quotes), markets[[market]]))
        expect_s3_class(surface, "AndreasenHugeLocalVolSurface")
        expect_lt(surface$calibrationError[["max"]], 1e-8)
        expect_equal(surface$impliedVol(yearFraction(today(), quotes$maturity), quotes$strike),
                     quotes$impliedVol, tolerance = 1e-6)
        for (interval in list(c(30, 91), c(91, 365))) {
            t <- seq(interval[1], interval[2], length.out = 1001)[-1] / 365
            for (strike in c(90, 100, 110)) {
                expect_equal(sqrt(mean(surface$localVol(t, strike)^2)), 0.25, tolerance = 5e-3 / 0.25,
                             label = sprintf("%s, %s days, strike %s", market, interval[2], strike))
            }
        }
    }
})

test_that("the local volatility of Heston quotes is the Heston local volatility", {
    # Exact Heston quotes at 7 to 30 days: the two surfaces agree to 2.5e-3
    # at 10 to 26 days and spots 92 to 108 (7e-4 after two weeks); tolerance 4e-3.
    surface <- localVolFromImpliedVols(today(), fellerQuotes(), hestonProcess = fellerProcess())
    times <- c(10.5, 17.5, 25.5) / 365
    spots <- seq(92, 108, by = 4)
    expect_lt(max(abs(outer(times, spots, surface$localVol) -
                      onGrid(fellerLocalVol30()$localVol, times, spots))), 4e-3)
})

test_that("edge values beyond the quotes are held, the same in R as in the pricers", {
    surface <- localVolFromImpliedVols(today(), steepQuotes(), hestonProcess = steepProcess())
    lv <- surface$localVol
    last <- yearFraction(today(), max(surface$maturities))
    range <- surface$strikeRange
    expect_equal(range, c(min(surface$strikes) / 8, max(surface$strikes) * 8))
    expect_identical(lv(c(last + 0.5, 10, 100), 100), rep(lv(last, 100), 3))
    expect_identical(lv(0.1, c(range[1] / 2, 1e-6)), rep(lv(0.1, range[1]), 2))
    expect_identical(lv(0.1, c(range[2] * 2, 1e9)), rep(lv(0.1, range[2]), 2))
    expect_true(is.na(lv(NA, 100)))
    expect_error(lv(-0.1, 100), "negative time")
    # Vectorised with recycling. The pricer reads the surface natively, with
    # no R call, and prices as with a plain R function calling it back point
    # by point.
    expect_identical(lv(c(0.1, 0.2), 100), c(lv(0.1, 100), lv(0.2, 100)))
    calls <- 0
    counted <- structure(function(t, s) { calls <<- calls + 1; lv(t, s) },
                         skarvelData = attr(lv, "skarvelData"))
    plain <- function(t, s) lv(t, s)
    process <- Skarvel:::pureLocalVolProcess(100, 0.02, 0.01)
    price <- function(leverage) {
        hestonSLVOptionPricer_(today(), 120, "CALL", "EUROPEAN", max(surface$maturities) + 30,
                               process, leverage, 30, 100, 5, 0, "ModifiedCraigSneyd")$value
    }
    expect_identical(price(counted), price(plain))
    expect_identical(calls, 0)
})

test_that("quotes as a data frame and as a matrix give the same surface", {
    strikes <- c(90, 100, 110)
    vols <- rbind(c(0.24, 0.21, 0.2), c(0.23, 0.21, 0.205))
    byMatrix <- localVolFromImpliedVols(today(), today() + c(30, 91), strikes, vols, spot = 100)
    frame <- data.frame(maturity = today() + rep(c(91, 30), each = 3),
                        strike = rep(strikes, 2), impliedVol = c(vols[2, ], vols[1, ]))
    byFrame <- localVolFromImpliedVols(today(), frame, spot = 100)
    expect_identical(byFrame$localVol(c(0.05, 0.2), c(95, 105)),
                     byMatrix$localVol(c(0.05, 0.2), c(95, 105)))
    expect_equal(byFrame$quotes$impliedVol, as.numeric(t(vols)))
})

test_that("the function survives saveRDS() and calibrates again from its data", {
    surface <- localVolFromImpliedVols(today(), steepQuotes(), hestonProcess = steepProcess())
    data <- attr(surface$localVol, "skarvelData")
    expect_identical(data$kind, "andreasenHuge")
    expect_setequal(names(data), c("kind", "referenceDate", "quotes", "spot", "r", "q",
                                   "calibrationType", "interpolationType", "nGridPoints",
                                   "allowArbitrage", "pointer"))
    file <- tempfile(fileext = ".rds")
    saveRDS(surface, file)
    restored <- readRDS(file)
    expect_identical(restored$localVol(c(0.1, 0.2), c(90, 110)),
                     surface$localVol(c(0.1, 0.2), c(90, 110)))
    expect_identical(restored$impliedVol(0.2, 100), surface$impliedVol(0.2, 100))
    # A pricer given the restored function calibrates the surface again.
    price <- function(localVol) {
        hestonSLVOptionPricer_(today(), 100, "PUT", "EUROPEAN", today() + 60,
                               Skarvel:::pureLocalVolProcess(100, 0.02, 0.01), localVol,
                               20, 60, 5, 0, "ModifiedCraigSneyd")$value
    }
    expect_identical(price(readRDS(file)$localVol), price(surface$localVol))
})

test_that("bad quotes and settings are refused with a sentence naming them", {
    quotes <- steepQuotes()
    call <- function(...) {
        arguments <- list(referenceDate = today(), maturities = quotes, spot = 100)
        arguments[names(list(...))] <- list(...)
        conditionMessage(conditionOf(do.call(localVolFromImpliedVols, arguments)))
    }
    expect_match(call(calibrationType = "call"), "calibrationType must be one of \"Call\"")
    expect_match(call(interpolationType = "Spline"), "interpolationType must be one of")
    expect_match(call(nGridPoints = 5), "nGridPoints must be a whole number from 10")
    expect_match(call(maturities = quotes[c("maturity", "strike")]),
                 "needs the columns maturity, strike and impliedVol \\(missing: impliedVol\\)")
    expect_match(call(maturities = rbind(quotes, quotes)), "quoted twice at strike")
    expect_match(call(referenceDate = today() + 40), "every maturity must lie after")
    expect_match(call(maturities = transform(quotes, impliedVol = -impliedVol)),
                 "impliedVol must hold positive")
    expect_match(call(maturities = transform(quotes, optionType = "straddle")),
                 "optionType must be \"CALL\", \"PUT\" or NA")
    expect_match(call(strikes = c(90, 100)), "either as a data frame or as maturities")
})

test_that("the smallest strike grids end in a number or an error, not a crash", {
    skip_if_not_installed("callr")
    result <- callr::r(function(lib, days) {
        library(Skarvel, lib.loc = lib)
        quotes <- impliedVolQuotes(Sys.Date() + rep(days, each = 3), rep(c(90, 100, 110), 2),
                                   c(0.22, 0.2, 0.19, 0.21, 0.2, 0.195))
        vapply(c(10, 11, 25), function(n) {
            surface <- tryCatch(localVolFromImpliedVols(Sys.Date(), quotes, spot = 100,
                                                        nGridPoints = n),
                                error = function(e) NULL)
            if (is.null(surface)) NA_real_ else surface$localVol(0.05, 100)
        }, numeric(1))
    }, args = list(lib = .libPaths()[1], days = c(30, 91)))
    expect_length(result, 3)
})

test_that("print and plot show the surface", {
    surface <- localVolFromImpliedVols(today(), steepQuotes(), hestonProcess = steepProcess())
    expect_output(print(surface), paste0("Andreasen-Huge local volatility.*18 quotes at 3 ",
                                         "maturities.*calibration Call, interpolation ",
                                         "CubicSpline, 500 strike grid points.*",
                                         "implied volatility at the 18 quotes worth 1e-6 of ",
                                         "the forward: within"))
    file <- tempfile(fileext = ".pdf")
    grDevices::pdf(file)
    expect_identical(plot(surface), surface)
    plotLocalVol(surface)
    grDevices::dev.off()
    expect_gt(file.size(file), 0)
})

test_that("the spline Dupire surface takes sparse quotes too", {
    quotes <- steepQuotes()
    surface <- localVolFromImpliedVols(today(), quotes, hestonProcess = steepProcess(),
                                       method = "splineDupire")
    expect_s3_class(surface, "DupireLocalVolSurface")
    # Each smile's spline runs through its own quotes.
    expect_equal(surface$impliedVol(yearFraction(today(), quotes$maturity), quotes$strike),
                 quotes$impliedVol, tolerance = 1e-10)
    expect_error(localVolFromImpliedVols(today(), quotes[-(1:4), ], spot = 100,
                                         method = "splineDupire"),
                 "at least two strikes at every maturity")
})

test_that("a calibration over a year reads the surface natively as it reads it through R", {
    # The Fokker-Planck calibration's spot grid reaches beyond the strike grid
    # (here 8.4 to 1193) within a year; read natively the surface refused
    # those spots and the leverage was NaN, while its R function held them.
    t <- rep(c(91, 365), each = 3) / 365
    k <- rep(c(-0.4, 0, 0.4), 2) * sqrt(t)
    quotes <- impliedVolQuotes(today() + t * 365, round(100 * exp(k), 2),
                               0.2 - 0.1 * k / sqrt(t + 0.25) + 0.2 * k^2)
    process <- HestonProcess(r = 0.02, q = 0.01, kappa = 1, theta = 0.04, sigma = 0.4,
                             rho = -0.6, v0 = 0.04, mixingFactor = 0.5)
    surface <- localVolFromImpliedVols(today(), quotes, hestonProcess = process)
    throughR <- function(t, s) surface$localVol(t, s)
    leverage <- lapply(list(native = surface$localVol, r = throughR), function(localVol) {
        model <- HestonSLVFDMModel(today(), today() + 365, localVol, process,
                                   HestonSLVFDMParams(xGrid = 51, vGrid = 51,
                                                      tMaxStepsPerYear = 100))
        onGrid(model$leverageFunction, c(0.1, 0.5, 0.99), c(90, 100, 110))
    })
    expect_true(all(is.finite(leverage$native)))
    expect_equal(leverage$native, leverage$r, tolerance = 1e-12)
})
