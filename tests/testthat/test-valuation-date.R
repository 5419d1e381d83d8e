# The named interface values on its reference date, whatever the machine's
# date: an option valued years ago with every time measured from that day is
# the same option valued today with the same times to its dates.

past <- today() - 3 * 365 - 17
process <- HestonProcess(spot = 100, r = 0.03, q = 0.01, kappa = 1.5, theta = 0.04,
                         sigma = 0.4, rho = -0.6, v0 = 0.05)
leverage <- function(t, s) 1 + 0.1 * t - 0.0005 * (s - 100)

# Each case prices with the reference date and every date relative to it.
historicalCases <- list(
    vanilla = function(on) hestonSLVOptionPricer(on, strike = c(90, 110),
                                                 optionType = c("PUT", "CALL"),
                                                 maturityDate = on + 182,
                                                 hestonProcess = process,
                                                 leverageFct = leverage),
    barrier = function(on) hestonSLVBarrierPricer(on, barrier = 85, barrierType = "DOWNOUT",
                                                  strike = 100, maturityDate = on + 182,
                                                  hestonProcess = process, leverageFct = leverage,
                                                  tGrid = 50, xGrid = 50, vGrid = 25),
    doubleNoTouch = function(on) hestonSLVDoubleNoTouchBarrierPricer(
        on, barrierLo = 80, barrierHi = 125, maturityDate = on + 91, hestonProcess = process,
        leverageFct = leverage, tGrid = 50, xGrid = 50, vGrid = 25),
    blackScholesDoubleNoTouch = function(on) bsDoubleNoTouchBarrierPricer(
        on, barrierLo = 80, barrierHi = 125, maturityDate = on + 91, spot = 100,
        riskFreeRate = 0.03, volatility = 0.2),
    forwardStart = function(on) hestonSLVForwardOptionPricer(on, moneyness = c(0.95, 1.05),
                                                             resetDate = on + 91,
                                                             maturityDate = on + 273,
                                                             nPaths = 64,
                                                             hestonProcess = process,
                                                             leverageFct = leverage))

resultsOf <- function(prices) {
    as.matrix(as.data.frame(prices)[attr(prices, "resultColumns")])
}

test_that("an option valued on a past date equals the same option valued today", {
    for (case in names(historicalCases)) {
        then <- historicalCases[[case]](past)
        now <- historicalCases[[case]](today())
        expect_true(all(is.finite(resultsOf(then))), label = case)
        expect_true(all(resultsOf(then)[, "value"] > 0), label = case)
        expect_equal(resultsOf(then), resultsOf(now), tolerance = 1e-12, label = case)
    }
})

test_that("an option is expired only once it matures on or before the reference date", {
    expect_warning(expired <- hestonSLVOptionPricer(past, 100, maturityDate = past,
                                                    hestonProcess = process),
                   "is not after referenceDate .*: expired, priced at 0")
    expect_identical(expired$value, 0)
    expect_true(is.nan(expired$impliedVol))
    expect_silent(alive <- hestonSLVOptionPricer(past, 100, maturityDate = past + 1,
                                                 hestonProcess = process))
    expect_gt(alive$value, 0)
    # A forward-start reset on the reference date is not in the past.
    onTheDay <- hestonSLVForwardOptionPricer(past, resetDate = past, maturityDate = past + 182,
                                             nPaths = 64, hestonProcess = process)
    expect_true(is.finite(onTheDay$impliedVol))
})

test_that("quotes dated in the past are repriced", {
    quotes <- hestonImpliedVolQuotes(past, past + c(91, 182),
                                     list(c(90, 100, 110), c(85, 100, 115)), process)
    localVol <- localVolFromImpliedVols(past, quotes, hestonProcess = process)
    report <- repricingReport(localVol, quotes, referenceDate = past, hestonProcess = process,
                              xGrid = 100, tGridPerYear = 50)
    expect_true(all(is.finite(report$modelVol)))
    expect_lt(max(abs(report$error)), 0.5)
})

test_that("QuantLib's evaluation date is put back exactly, unset included", {
    evaluationDate <- Skarvel:::quantLibEvaluationDate
    setEvaluationDate <- Skarvel:::setQuantLibEvaluationDate
    expect_identical(evaluationDate(), structure(NA_real_, class = "Date"))
    price <- function() historicalCases$vanilla(past)
    price()
    expect_identical(evaluationDate(), structure(NA_real_, class = "Date"))
    failing <- function(t, s) if (t > 0.1) stop("leverage gave up") else 1
    expect_error(hestonSLVOptionPricer(past, 100, maturityDate = past + 182,
                                       hestonProcess = process, leverageFct = failing),
                 "leverage gave up")
    expect_identical(evaluationDate(), structure(NA_real_, class = "Date"))
    set <- today() - 10
    setEvaluationDate(set)
    on.exit(setEvaluationDate(NA))
    price()
    expect_identical(evaluationDate(), set)
    setEvaluationDate(NA)
    expect_identical(evaluationDate(), structure(NA_real_, class = "Date"))
})

test_that("an interrupted pricing puts QuantLib's evaluation date back", {
    outcome <- inChildProcess(function() {
        process <- HestonProcess(r = 0.03)
        calls <- 0
        interrupting <- function(t, s) {
            calls <<- calls + 1
            if (calls == 100) tools::pskill(Sys.getpid(), tools::SIGINT)
            1
        }
        ended <- tryCatch(hestonSLVOptionPricer(Sys.Date() - 1000, 100,
                                                maturityDate = Sys.Date() - 800,
                                                hestonProcess = process,
                                                leverageFct = interrupting),
                          interrupt = function(i) "interrupted")
        list(ended = ended, date = Skarvel:::quantLibEvaluationDate())
    })
    expect_identical(outcome$ended, "interrupted")
    expect_identical(outcome$date, structure(NA_real_, class = "Date"))
})

test_that("the library reads and sets QuantLib's own evaluation date, not a copy", {
    # A source file that reaches QuantLib's settings without
    # src/market/quantlib_settings.hpp instantiates a private, hidden copy of
    # the singleton, which QuantLib's expiry tests never read.
    skip_if(!nzchar(Sys.which("nm")), "nm is not installed")
    path <- getLoadedDLLs()[["Skarvel"]][["path"]]
    symbols <- system2("nm", c("-C", shQuote(path)), stdout = TRUE)
    settings <- grep("Singleton<QuantLib::Settings,", symbols, value = TRUE)
    expect_true(length(settings) > 0)
    expect_true(all(grepl("^ +U ", settings)), info = paste(settings, collapse = "\n"))
})
