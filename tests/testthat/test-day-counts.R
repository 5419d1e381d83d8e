# A day count reaches QuantLib as a date through one conversion: a count
# that names no date in QuantLib's range (1901 to 2199) is refused, in the
# module's arguments and in a surface's saved data alike.

test_that("day counts outside QuantLib's dates are refused by the module and in surface data", {
    quotes <- impliedVolQuotes(today() + rep(c(30, 91), each = 3), rep(c(90, 100, 110), 2), 0.25)
    surface <- localVolFromImpliedVols(today(), quotes, spot = 100, r = 0.02, q = 0.01)
    data <- attr(surface$localVol, "skarvelData")
    fromData <- function(days) {
        data$referenceDate <- days
        data$pointer <- NULL
        tryCatch({
            .Call("Skarvel_andreasenHugeLocalVol", data, PACKAGE = "Skarvel")
            "calibrated"
        }, error = conditionMessage)
    }
    price <- function(days) {
        tryCatch({
            skarvelModule()$bsDoubleNoTouchBarrierPricer(
                structure(days, class = "Date"), 50, 150, 0, "KNOCKOUT", 100, "CALL",
                "PLAINVANILLA", today() + 365, 100, 0.01, 0.02, 0.1)
            "priced"
        }, error = conditionMessage)
    }
    outside <- c(NaN, Inf, -Inf, 1e12, -25203, 84006)  # 1900-12-31 and 2200-01-01
    for (days in outside) {
        expect_match(fromData(days), "\"referenceDate\" (is not a valid date|must hold finite)",
                     label = days)
        expect_match(price(days), "outside allowed range", label = days)
    }
    expect_identical(fromData(as.numeric(today())), "calibrated")
    # The day count is truncated toward zero: a fraction of today is today.
    expect_identical(fromData(as.numeric(today()) + 0.75), "calibrated")
    expect_identical(price(as.numeric(today()) + 0.75), "priced")
})
