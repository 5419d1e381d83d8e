# Double-barrier options under SLV, checked against the Black-Scholes pricer.
# Grid: tGrid 50, xGrid 100, vGrid 5, Hundsdorfer (stable between two
# barriers), no damping; the tolerances below are those of this grid.

priceDoubleBarrier <- function(kind, type, payoff, strike, process, leverage,
                               maturity = today() + 365, scheme = "Hundsdorfer",
                               xGrid = 100, vGrid = 5) {
    hestonSLVDoubleNoTouchBarrierPricer_(today(), 80, 120, 0, kind, strike, type, payoff,
                                         maturity, process, leverage, 50, xGrid, vGrid,
                                         0, scheme)
}

priceBlackScholes <- function(kind, type, payoff, strike, maturity = today() + 365) {
    bsDoubleNoTouchBarrierPricer(today(), 80, 120, 0, kind, strike, type, payoff,
                                 maturity, 100, 0.005, 0.0125, 0.1)
}

test_that("under constant volatility the SLV pricer agrees with the Black-Scholes pricer", {
    # Volatility 0.1 through the variance (leverage 1) and through the
    # leverage (variance 1). The finite-difference engine pays the payoff at
    # maturity: a cash-or-nothing call struck at 0 pays 1 wherever the spot
    # ends, which makes it the double no-touch; the Black-Scholes binary engine
    # prices the double no-touch whatever the strike.
    market <- data.frame(variance = c(0.01, 1), leverage = c(1, 0.1))
    options <- data.frame(payoff = c("CASHORNOTHING", "PLAINVANILLA"),
                          strike = c(0, 100), tolerance = c(3e-3, 0.04),
                          stringsAsFactors = FALSE)
    for (m in seq_len(nrow(market))) {
        process <- blackScholesLimit(market$variance[m], r = 0.0125, q = 0.005)
        leverage <- constantLeverage(market$leverage[m])
        for (o in seq_len(nrow(options))) {
            slv <- priceDoubleBarrier("KNOCKOUT", "CALL", options$payoff[o],
                                      options$strike[o], process, leverage)
            bs <- priceBlackScholes("KNOCKOUT", "CALL", options$payoff[o], 100)
            expect_named(slv, "value")
            expectWithin(slv$value, bs$value, options$tolerance[o],
                         label = paste(options$payoff[o], "leverage", market$leverage[m]))
        }
        # A double knock-out cash-or-nothing call and put at one strike pay 1
        # together wherever the spot ends: a double no-touch.
        halves <- sapply(c("CALL", "PUT"), function(type)
            priceDoubleBarrier("knockout", type, "CashOrNothing", 100, process,
                               leverage)$value)
        expect_true(all(halves > 0.3))
        expectWithin(sum(halves),
                     priceDoubleBarrier("KNOCKOUT", "CALL", "CASHORNOTHING", 0, process,
                                        leverage)$value, 1e-5)
    }
})

test_that("KIKO and KOKI are refused by the engine", {
    process <- blackScholesLimit(0.01, r = 0.0125, q = 0.005)
    for (kind in c("kiko", "Koki")) {
        condition <- conditionOf(priceDoubleBarrier(kind, "CALL", "CASHORNOTHING", 0,
                                                    process, unitLeverage))
        expect_s3_class(condition, "QuantLib::Error")
        expect_identical(conditionMessage(condition),
                         "only Knock-Out double barrier options are supported")
    }
})

test_that("an expired double no-touch is worth 0", {
    expect_identical(
        priceDoubleBarrier("KNOCKOUT", "CALL", "CASHORNOTHING", 0,
                           blackScholesLimit(0.01, r = 0.0125, q = 0.005), unitLeverage,
                           maturity = today()),
        list(value = 0))
})

test_that("the words and the market are checked in order", {
    price <- function(kind = "KNOCKOUT", type = "CALL", payoff = "CASHORNOTHING",
                      process = blackScholesLimit(0.01, r = 0.0125, q = 0.005),
                      scheme = "Hundsdorfer", xGrid = 100) {
        priceDoubleBarrier(kind, type, payoff, 0, process, unitLeverage, scheme = scheme,
                           xGrid = xGrid)
    }
    expectErrorMessages(price, list(
        list(args = list(payoff = "CASH", type = "CALLS"), message = "unknown payoff type"),
        list(args = list(type = "CALLS", kind = "OUT"), message = "unknown option type"),
        list(args = list(kind = "KNOCK_OUT"), message = "unknown barrier type"),
        list(args = list(scheme = "hundsdorfer", process = notAHestonProcess()),
             message = "unknown scheme type"),
        list(args = list(process = notAHestonProcess(), xGrid = 0),
             message = "Second parameter needs to be of type HestonProcess")))
})

test_that("grids of no points and missing arguments give R errors, not crashes", {
    messages <- inChildProcess(function() {
        process <- new("HestonProcess", r = function(t) 0.0125, q = function(t) 0.005,
                       spot = 100, kappa = 1, theta = 0.01, sigma = 1e-3, rho = 0,
                       v0 = 0.01)
        price <- function(xGrid, vGrid) {
            hestonSLVDoubleNoTouchBarrierPricer_(Sys.Date(), 80, 120, 0, "KNOCKOUT", 0,
                                                 "CALL", "CASHORNOTHING", Sys.Date() + 365,
                                                 process, function(t, s) 1, 20, xGrid,
                                                 vGrid, 0, "Hundsdorfer")
        }
        messageOf <- function(expr) tryCatch({ expr; "no error" }, error = conditionMessage)
        c(messageOf(price(0, 5)), messageOf(price(50, 0)),
          messageOf(hestonSLVDoubleNoTouchBarrierPricer_(Sys.Date(), 80, 120)))
    })
    expect_identical(messages[1:2], c(
        "xGrid must be at least 1: a spot grid of 0 points cannot be solved",
        "vGrid must be at least 1: a variance grid of 0 points cannot be solved"))
    expect_match(messages[3],
                 "hestonSLVDoubleNoTouchBarrierPricer_() takes 16 arguments; missing: rebate",
                 fixed = TRUE)
})
