# The mixing factor from exotic quotes: mixingFactorFromQuotes(). A flat
# local volatility of 0.2 and fellerProcess() (helper-models.R); Fokker-Planck
# grid 51 x 51 over 60 days; double no-touches priced on 50 time steps, 100
# spot and 50 variance points.

searchGrid <- list(tGrid = 50, xGrid = 100, vGrid = 50)

# A coarse calibration, its time steps and variance grid's edges given so that
# the test does not follow the package's defaults.
searchParams <- function() HestonSLVFDMParams(xGrid = 51, vGrid = 51, tMaxStepsPerYear = 200,
                                              tMinStepsPerYear = 30, vLowerEps = 1e-5,
                                              vUpperEps = 1e-5)

# The double no-touch of `barriers` over 60 days priced at mixing factor
# `factor`, with the leverage calibrated at that factor.
doubleNoTouchAt <- function(factor, barriers = c(90, 110)) {
    process <- fellerProcess()
    process@mixingFactor <- factor
    model <- HestonSLVFDMModel(today(), today() + 60, 0.2, process, searchParams())
    do.call(hestonSLVDoubleNoTouchBarrierPricer,
            c(list(barrierLo = barriers[1], barrierHi = barriers[2],
                   maturityDate = today() + 60, hestonProcess = process,
                   leverageFct = model), searchGrid))$value
}

doubleNoTouchQuotes <- function(price, barrierLo = 90, barrierHi = 110) {
    data.frame(product = "doubleNoTouch", barrierLo = barrierLo, barrierHi = barrierHi,
               maturityDate = today() + 60, price = price)
}

searchFactor <- function(quotes, ...) {
    do.call(mixingFactorFromQuotes, c(list(quotes, 0.2, fellerProcess(), searchParams()),
                                      searchGrid, list(...)))
}

test_that("the search recovers the mixing factor that produced a quote", {
    # Measured: 0.400005 from the price at 0.4 in 10 calibrations at a
    # tolerance of 1e-7 (the price moves by 0.018 from factor 0.05 to 1);
    # near 0.8 the price wiggles with the calibration's grid by some 1e-5.
    for (factor in c(0.4, 0.8)) {
        fit <- searchFactor(doubleNoTouchQuotes(doubleNoTouchAt(factor)), tolerance = 2e-5)
        expect_s3_class(fit, "mixingFactorFit")
        expectWithin(fit$mixingFactor, factor, 2e-3, label = format(factor))
        expect_true(fit$converged)
        expect_lte(fit$calibrations, 12)
        expect_lt(abs(fit$fit$error), 2e-5)
        expect_identical(nrow(fit$trials), fit$calibrations)
        expect_identical(fit$trials$mixingFactor[1:2], c(0.05, 1))
    }
    expect_output(print(fit), "Mixing factor 0.8")
    # two quotes made at one factor give that factor back
    quotes <- doubleNoTouchQuotes(c(doubleNoTouchAt(0.6), doubleNoTouchAt(0.6, c(85, 115))),
                                  barrierLo = c(90, 85), barrierHi = c(110, 115))
    fit <- searchFactor(quotes, tolerance = 1e-6)
    expectWithin(fit$mixingFactor, 0.6, 2e-3)
    expect_lt(max(abs(fit$fit$error)), 2e-5)
    # the search stops at the calibrations allowed, with a warning
    expect_warning(fit <- searchFactor(quotes, tolerance = 1e-12, maxCalibrations = 4),
                   "the mixing factor search stopped after 4 calibrations")
    expect_false(fit$converged)
    expect_identical(fit$calibrations, 4L)
})

test_that("quotes out of reach are refused with the range the factors reach", {
    low <- doubleNoTouchAt(0.05)
    high <- doubleNoTouchAt(1)
    for (price in c(low - 0.01, high + 0.01)) {
        expect_error(searchFactor(doubleNoTouchQuotes(price)),
                     sprintf(paste0("the quotes are out of reach of mixing factors from 0.05 ",
                                    "to 1, which price row 1 (doubleNoTouch), quoted at %s, ",
                                    "from %s (at 0.05) to %s (at 1)"),
                             format(price, digits = 6), format(low, digits = 6),
                             format(high, digits = 6)), fixed = TRUE)
    }
    # a higher lower end narrows the range
    expect_error(searchFactor(doubleNoTouchQuotes(doubleNoTouchAt(0.3)), lower = 0.5),
                 "out of reach of mixing factors from 0.5 to 1")
})

test_that("bad quotes and settings are refused, naming them", {
    quotes <- doubleNoTouchQuotes(0.5)
    cases <- list(
        list(quotes = transform(quotes, product = "oneTouchUp"),
             message = "exoticQuotes: unknown product \"oneTouchUp\" (row 1); the products are \"doubleNoTouch\""),
        list(quotes = quotes[setdiff(names(quotes), "price")],
             message = "exoticQuotes needs the columns product and price (missing: price)"),
        list(quotes = transform(quotes, price = NA_real_),
             message = "exoticQuotes$price must be finite numbers"),
        list(quotes = transform(quotes, barrier = 95),
             message = "column barrier is not an argument of hestonSLVDoubleNoTouchBarrierPricer"),
        list(quotes = quotes, lower = 0, message = "lower must be a single number in (0, 1), not 0"),
        list(quotes = quotes, maxCalibrations = 2,
             message = "maxCalibrations must be a whole number from 3"))
    for (case in cases) {
        arguments <- c(list(case$quotes, 0.2, fellerProcess(), searchParams()),
                       case[setdiff(names(case), c("quotes", "message"))])
        condition <- conditionOf(do.call(mixingFactorFromQuotes, arguments))
        expect_s3_class(condition, "error")
        expect_true(startsWith(conditionMessage(condition), case$message),
                    label = conditionMessage(condition))
    }
    expect_error(mixingFactorFromQuotes(quotes, 0.2, fellerProcess(), NULL),
                 "the mixing factor is one of the calibrated SLV model")
})
