# Slips a new user makes on the named interface, one case each: what the
# package did before (`before`) and the warning, error or value it gives now.
# A case's `run` returns the value that `expected` judges; `warning` and
# `error` are regular expressions the condition's message must match.

smallVanilla <- function(...) {
    hestonSLVOptionPricer(strike = 100, maturityDate = today() + 91,
                          hestonProcess = HestonProcess(r = 0.02), xGrid = 40, vGrid = 20, ...)
}

smallForward <- function(...) {
    hestonSLVForwardOptionPricer(nPaths = 64, hestonProcess = HestonProcess(r = 0.02), ...)
}

calendarQuotes <- function() {
    impliedVolQuotes(rep(today() + c(30, 91), each = 5), rep(c(90, 95, 100, 105, 110), 2),
                     rep(c(0.4, 0.15), each = 5))
}

dayText <- function(days) format(today() + days)

slips <- list(
    list(slip = "HestonProcess(r = 4.3), a percent",
         before = "prices 499.4 with NaN implied vol, no warning",
         run = function() HestonProcess(r = 4.3),
         warning = "^r 4.3 looks like a percent: rates are fractions"),
    list(slip = "zeroRateCurve() rates in percent",
         before = "taken as they are",
         run = function() zeroRateCurve(c(0.5, 1), c(4.3, 4)),
         warning = "^rates 4.3, 4.0 \\(rows 1, 2\\) looks like a percent"),
    list(slip = "zeroRateCurve() times in days",
         before = "taken as they are: 365 years",
         run = function() zeroRateCurve(c(30, 91, 365), c(0.02, 0.02, 0.02)),
         warning = "look like day counts: times are year fractions"),
    list(slip = "forward-start moneyness = 100",
         before = "a value, implied vol 1e-4",
         run = function() smallForward(moneyness = 100, resetDate = today() + 30,
                                       maturityDate = today() + 91),
         warning = "^moneyness 100 looks like a percent or a strike: .*\\(1 at the money\\)"),
    list(slip = "forward-start reset after maturity",
         before = "0, no warning",
         run = function() smallForward(resetDate = today() + 120, maturityDate = today() + 91),
         error = sprintf("^resetDate %s is after maturityDate %s", dayText(120),
                         dayText(91))),
    list(slip = "model end date on the reference date",
         before = "leverage NaN",
         run = function() HestonSLVMCModel(today() + 10, today() + 10, 0.2, fellerProcess(),
                                           mcParams()),
         error = sprintf("^endDate %s is not after referenceDate %s", dayText(10), dayText(10))),
    list(slip = "model end date before the reference date",
         before = "\"negative times not allowed\"",
         run = function() HestonSLVFDMModel(today() + 10, today() + 5, 0.2, fellerProcess(),
                                            fdmParams()),
         error = sprintf("^endDate %s is not after referenceDate %s", dayText(5), dayText(10))),
    list(slip = "priceBook() column OptionType",
         before = "passed through: every row priced as a call (a 5600 put 62.18 instead of 967)",
         run = function() priceBook(data.frame(strike = 5600, OptionType = "PUT",
                                               maturityDate = today() + 30),
                                    HestonProcess(), xGrid = 40, vGrid = 20),
         error = "^column OptionType of the book is not a column the book reads: did you mean optionType\\?"),
    list(slip = "calendar arbitrage in quotes, Andreasen-Huge",
         before = "accepted; calibration error 37, local vol 1.7% at the money, no warning",
         run = function() localVolFromImpliedVols(today(), calendarQuotes(), spot = 100),
         error = sprintf("^calendar arbitrage in the quotes: the call of %s at strike 90 \\(implied vol 0.4\\)",
                         dayText(30))),
    list(slip = "calendar arbitrage in quotes, spline Dupire",
         before = "refused after the interpolation, on the splines",
         run = function() localVolFromImpliedVols(today(), calendarQuotes(), spot = 100,
                                                  method = "splineDupire"),
         error = "^calendar arbitrage in the quotes: the call of .* at strike 90"),
    list(slip = "a quote with implied vol 3.0",
         before = "accepted",
         run = function() impliedVolQuotes(today() + c(30, 30), c(90, 100), c(0.2, 3)),
         warning = "^quotes: impliedVol 3 \\(row 2\\) above 2 \\(200%\\) is implausible"),
    list(slip = "optionType = \"Call \"",
         before = "\"unknown option type\"",
         run = function() smallVanilla(optionType = "Call ")$value,
         value = function() smallVanilla(optionType = "CALL")$value),
    list(slip = "optionType = \"C\"",
         before = "\"unknown option type\"",
         run = function() smallVanilla(optionType = "C"),
         error = "^unknown option type: optionType \"C\" is not one of \"CALL\", \"PUT\""),
    list(slip = "optionType = \"PUTS\" in a vector",
         before = "\"unknown option type (row 2)\"",
         run = function() smallVanilla(optionType = c("put", "PUTS")),
         error = "^unknown option type: optionType \"PUTS\" is not one of .* \\(row 2\\)"),
    list(slip = "barrierType = \"DownAndOut\"",
         before = "\"unknown barrier type\"",
         run = function() hestonSLVBarrierPricer(barrier = 80, strike = 100,
                                                 barrierType = "DownAndOut",
                                                 maturityDate = today() + 91,
                                                 hestonProcess = HestonProcess()),
         error = "^unknown barrier type: barrierType \"DOWNANDOUT\" is not one of \"DOWNIN\", \"UPIN\", \"DOWNOUT\", \"UPOUT\""),
    list(slip = "fdmScheme = \"douglas\"",
         before = "\"unknown scheme type\"",
         run = function() smallVanilla(fdmScheme = "douglas")$value,
         value = function() smallVanilla(fdmScheme = "Douglas")$value),
    list(slip = "fdmScheme = \"Doug\"",
         before = "\"unknown scheme type\"",
         run = function() smallVanilla(fdmScheme = "Doug"),
         error = "^unknown scheme type: fdmScheme \"Doug\" is not one of .*\"Douglas\""),
    list(slip = "v0 set to 0 through its slot",
         before = "\"0: invalid value\"",
         run = function() {
             process <- HestonProcess()
             process@v0 <- 0
             hestonSLVOptionPricer(strike = 100, maturityDate = today() + 91,
                                   hestonProcess = process)
         },
         error = "^slot \"v0\" must be positive, not 0$"),
    # Valued on its reference date, an option maturing before it has expired.
    list(slip = "maturity before a future referenceDate",
         before = "\"negative time (-0.050411) given\"",
         run = function() smallVanilla(referenceDate = today() + 120)$value,
         warning = sprintf("^maturityDate %s is not after referenceDate %s: expired, priced at 0",
                           dayText(91), dayText(120)), value = function() 0),
    list(slip = "barrier maturity before a future referenceDate",
         before = "\"negative time (-0.0821918) given\"",
         run = function() hestonSLVBarrierPricer(referenceDate = today() + 120, barrier = 80,
                                                 barrierType = "DOWNOUT", strike = 100,
                                                 maturityDate = today() + 91,
                                                 hestonProcess = HestonProcess())$value,
         warning = sprintf("^maturityDate %s is not after referenceDate %s: expired, priced at 0",
                           dayText(91), dayText(120)), value = function() 0),
    list(slip = "exerciseType given as a vector",
         before = "\"expecting a single value\"",
         run = function() smallVanilla(exerciseType = c("EUROPEAN", "AMERICAN")),
         error = "^exerciseType must be a single value \\(only strike, optionType, maturityDate may hold several\\)"),
    list(slip = "a leverage of 1e10",
         before = "NaN price",
         run = function() smallVanilla(leverageFct = 1e10),
         error = "^leverageFct must be at most 5: a leverage of 1e\\+10 is not one")
)

test_that("each slip gets a warning, an error naming what is wrong, or the right value", {
    for (case in slips) {
        if (!is.null(case$warning)) {
            expect_warning(result <- case$run(), case$warning, info = case$slip)
            if (!is.null(case$value)) expect_identical(result, case$value(), info = case$slip)
        } else if (!is.null(case$error)) {
            expect_error(case$run(), case$error, info = case$slip)
        } else {
            expect_identical(case$run(), case$value(), info = case$slip)
        }
    }
})

test_that("summary(report) prints with the digits asked for", {
    # before: an error, print.data.frame() given digits twice
    quotes <- impliedVolQuotes(today() + c(30, 30, 91), c(95, 105, 100), c(0.21, 0.2, 0.2))
    report <- repricingReport(localVolFromImpliedVols(today(), quotes, spot = 100),
                              tGridPerYear = 50, xGrid = 60)
    printed <- capture.output(print(summary(report), digits = 4))
    expect_match(printed[1], "^Repricing under pure local volatility")
    expect_true(any(grepl(format(signif(summary(report)$meanAbsError[1], 4)), printed,
                          fixed = TRUE)))
})

test_that("a calibrated model is repriced at its own quotes up to its end date", {
    # before: every quote of its local volatility, unflagged (3.44 vol points
    # shown beyond the horizon at mixing factor 1)
    quotes <- fellerQuotes()
    surface <- localVolFromImpliedVols(today(), quotes, hestonProcess = fellerProcess())
    model <- HestonSLVMCModel(today(), today() + 14, surface$localVol, fellerProcess(),
                              mcParams(calibrationPaths = 1024, timeStepsPerYear = 50))
    within <- sum(quotes$maturity <= today() + 14)
    expect_message(report <- repricingReport(model, tGridPerYear = 100, xGrid = 100, vGrid = 10,
                                             dampingSteps = 0),
                   sprintf("^%d of %d quotes mature after the model's end date %s and are left out",
                           nrow(quotes) - within, nrow(quotes), format(today() + 14)))
    expect_identical(nrow(report), within)
    expect_true(all(report$maturity <= today() + 14))
})

test_that("a repricing reports a quote it cannot price in its row, and goes on", {
    # before: the first failure stopped the report
    quotes <- impliedVolQuotes(today() + c(30, 30, 182), c(95, 105, 100), 0.2)
    failing <- function(t, s) if (t > 0.2) stop("no volatility this far") else 0.2
    expect_warning(report <- repricingReport(failing, quotes, today(), HestonProcess(),
                                             tGridPerYear = 50, xGrid = 60),
                   "^1 of 3 quotes could not be priced \\(row 3\\)")
    expect_identical(report$failure, c(NA, NA, "no volatility this far"))
    expect_true(is.nan(report$modelVol[3]))
    expect_true(all(is.finite(report$modelVol[1:2])))
    expect_lt(max(abs(report$error[1:2])), 0.5)
})

test_that("a book fails a row whose cell holds several values, and refuses stopOnError = NA up front", {
    book <- data.frame(maturityDate = today() + c(30, 60))
    book$strike <- list(c(90, 100), 100)
    expect_warning(priced <- priceBook(book, HestonProcess(), xGrid = 40, vGrid = 20),
                   "^1 of 2 rows of the book failed \\(row 1\\)")
    expect_identical(priced$error, c("strike holds 2 values: a row of the book is one option",
                                     NA))
    expect_true(is.na(priced$value[1]) && is.finite(priced$value[2]))
    expect_error(priceBook(book, HestonProcess(), xGrid = 40, vGrid = 20, stopOnError = TRUE),
                 "^row 1 \\(hestonSLVOptionPricer\\): strike holds 2 values")
    calls <- 0
    counting <- function(t, s) { calls <<- calls + 1; 1 }
    expect_error(priceBook(book[2, ], HestonProcess(), counting, stopOnError = NA),
                 "^stopOnError must be TRUE or FALSE, not NA")
    expect_identical(calls, 0)
})

test_that("dates are taken in every form the interface documents, and day counts refused", {
    from <- today()
    expect_identical(yearFraction(format(from), as.POSIXct(format(from + 73), tz = "UTC")), 0.2)
    expect_identical(dateFromYearFraction(format(from), 0.2), from + 73)
    expect_error(yearFraction(unclass(from), from + 1), "^from must be a date")
})
