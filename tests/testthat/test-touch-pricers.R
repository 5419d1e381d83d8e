# One-touch and no-touch options under SLV in the Black-Scholes limit (vol of
# variance 1e-3), against QuantLib's analytic engines: the binary barrier
# engine for payments at maturity, the American digital engine for payments
# at the touch, the double-barrier binary engine for two barriers. Volatility
# 0.2 through the variance (leverage 1) and through the leverage (variance 1).
# Grid: tGrid 100, xGrid 100, vGrid 13 or 14; the finite-difference error is
# first order in the time step (about 1e-3 of the payment here, 2e-3 with
# 50 steps).

blackScholesTouch <- function(barrierLo, barrierHi, touchType, payoffType, payment,
                              maturity, r, q, vol = 0.2) {
    .Call("Skarvel_blackScholesTouchValue", today(), barrierLo, barrierHi, touchType,
          payoffType, payment, maturity, 100, q, r, vol, PACKAGE = "Skarvel")
}

touchMarkets <- data.frame(variance = c(0.04, 1), leverage = c(1, 0.2))

test_that("single touches in the Black-Scholes limit equal QuantLib's analytic values", {
    maturity <- today() + 365
    # The touches solved directly: a one-touch paid at the touch (a knock-out
    # paying its rebate) and a no-touch (a knock-out paying at every spot).
    cases <- expand.grid(barrier = c(90, 110), payoffType = c("CASHORNOTHING", "ASSETORNOTHING"),
                         touch = c("ONETOUCH ATHIT", "NOTOUCH ATEXPIRY"),
                         stringsAsFactors = FALSE)
    cases$touchType <- sub(" .*", "", cases$touch)
    cases$payment <- sub(".* ", "", cases$touch)
    # Cash pays 1, the asset about 100.
    tolerance <- ifelse(cases$payoffType == "CASHORNOTHING", 1.5e-3, 0.15)
    expected <- mapply(blackScholesTouch, cases$barrier, NA_real_, cases$touchType,
                       cases$payoffType, cases$payment,
                       MoreArgs = list(maturity = maturity, r = 0.03, q = 0.01))
    for (m in seq_len(nrow(touchMarkets))) {
        prices <- hestonSLVTouchPricer(
            barrier = cases$barrier, touchType = cases$touchType,
            payoffType = cases$payoffType, payment = cases$payment,
            maturityDate = maturity,
            hestonProcess = blackScholesLimit(touchMarkets$variance[m], r = 0.03, q = 0.01),
            leverageFct = touchMarkets$leverage[m], tGrid = 100, xGrid = 100, vGrid = 13)
        expect_identical(attr(prices, "resultColumns"),
                         c("value", "delta", "gamma", "impliedVol"))
        for (i in seq_len(nrow(cases))) {
            label <- paste(cases$touch[i], cases$payoffType[i], cases$barrier[i],
                           "leverage", touchMarkets$leverage[m])
            expectWithin(prices$value[i], expected[i], tolerance[i], label = label)
            expectWithin(prices$impliedVol[i], 0.2, 2e-3, label = label)
        }
    }
})

test_that("a one-touch's delta has the sign of its barrier's side and a no-touch's the other", {
    prices <- hestonSLVTouchPricer(barrier = c(90, 110, 90, 110),
                                   touchType = rep(c("ONETOUCH", "NOTOUCH"), each = 2),
                                   maturityDate = today() + 182,
                                   hestonProcess = blackScholesLimit(0.04, r = 0.02, q = 0),
                                   tGrid = 50, vGrid = 13)
    expect_identical(sign(prices$delta), c(-1, 1, 1, -1))
    # Cash paid at maturity: the one-touch and the no-touch are the discount
    # factor together.
    expectWithin(sum(prices$value[c(1, 3)]), exp(-0.02 * 182 / 365), 1e-12)
})

test_that("double touches in the Black-Scholes limit equal QuantLib's analytic values", {
    maturity <- today() + 365
    for (m in seq_len(nrow(touchMarkets))) {
        # With r = 0 a payment at the touch is worth what the same payment at
        # maturity is: the double one-touch solved at the touch (a double
        # knock-out paying its rebate of 1) meets the analytic one-touch
        # paid at maturity. The drift comes from the dividend yield.
        process <- blackScholesLimit(touchMarkets$variance[m], r = 0, q = 0.02)
        prices <- hestonSLVDoubleTouchPricer(
            barrierLo = 80, barrierHi = 120, touchType = c("ONETOUCH", "NOTOUCH"),
            payment = c("ATHIT", "ATEXPIRY"), maturityDate = maturity, hestonProcess = process,
            leverageFct = touchMarkets$leverage[m], tGrid = 100, xGrid = 100, vGrid = 14)
        expected <- c(blackScholesTouch(80, 120, "ONETOUCH", "CASHORNOTHING", "ATEXPIRY",
                                        maturity, r = 0, q = 0.02),
                      blackScholesTouch(80, 120, "NOTOUCH", "CASHORNOTHING", "ATEXPIRY",
                                        maturity, r = 0, q = 0.02))
        expectWithin(max(abs(prices$value - expected)), 0, 3e-3,
                     label = paste("leverage", touchMarkets$leverage[m]))
        # No Black-Scholes engine pays a double touch at the touch.
        expect_true(is.nan(prices$impliedVol[1]))
        expectWithin(prices$impliedVol[2], 0.2, 3e-3)
    }
    # With a rate, paying at the touch is worth more than paying at maturity.
    process <- blackScholesLimit(0.04, r = 0.05, q = 0)
    both <- hestonSLVDoubleTouchPricer(barrierLo = 80, barrierHi = 120,
                                       payment = c("ATHIT", "ATEXPIRY"),
                                       maturityDate = maturity, hestonProcess = process,
                                       tGrid = 50, vGrid = 14)
    expect_gt(both$value[1], both$value[2])
})

test_that("a double knock-in is priced: the option without barriers less the knock-out", {
    maturity <- today() + 365
    process <- blackScholesLimit(0.01, r = 0.0125, q = 0.005)
    price <- function(payoff, strike, rebate = 0) {
        hestonSLVDoubleNoTouchBarrierPricer_(today(), 80, 120, rebate, "KNOCKIN", strike,
                                             "CALL", payoff, maturity, process, unitLeverage,
                                             100, 100, 10, 0, "Hundsdorfer")$value
    }
    analytic <- function(payoff, strike, rebate = 0) {
        bsDoubleNoTouchBarrierPricer(today(), 80, 120, rebate, "KNOCKIN", strike, "CALL",
                                     payoff, maturity, 100, 0.005, 0.0125, 0.1)$value
    }
    # The double one-touch paid at maturity, and a knock-in call.
    expectWithin(price("CASHORNOTHING", 0), analytic("CASHORNOTHING", 0), 3e-3)
    expectWithin(price("PLAINVANILLA", 100), analytic("PLAINVANILLA", 100), 0.04)
    # A rebate paid at maturity where no barrier was touched: rebate times
    # the double no-touch.
    noTouch <- hestonSLVDoubleNoTouchBarrierPricer_(
        today(), 80, 120, 0, "KNOCKOUT", 0, "CALL", "CASHORNOTHING", maturity, process,
        unitLeverage, 100, 100, 10, 0, "Hundsdorfer")$value
    expectWithin(price("PLAINVANILLA", 100, rebate = 2) - price("PLAINVANILLA", 100),
                 2 * noTouch, 1e-10)
})

test_that("touch words, payments and barriers are checked with the rows", {
    process <- HestonProcess()
    touch <- function(...) conditionMessage(conditionOf(hestonSLVTouchPricer(
        ..., maturityDate = today() + 91, hestonProcess = process, tGrid = 20)))
    expect_identical(touch(barrier = 90, touchType = c("ONETOUCH", "one-touch")),
                     "unknown touch type, not \"one-touch\" (row 2)")
    expect_match(touch(barrier = 90, payoffType = "PLAINVANILLA"),
                 "a touch pays cash or the asset", fixed = TRUE)
    expect_identical(touch(barrier = 90, touchType = "NOTOUCH", payment = c("ATEXPIRY", "ATHIT")),
                     "a no-touch pays at maturity: payment must be \"ATEXPIRY\" (row 2)")
    expect_identical(touch(barrier = c(90, 100)),
                     "a barrier of 100 is at the spot: the option is touched at the start (row 2)")
    expect_match(conditionMessage(conditionOf(hestonSLVDoubleTouchPricer(
                     barrierLo = c(80, 105), barrierHi = 120, maturityDate = today() + 91,
                     hestonProcess = process))),
                 "the spot 100 is not strictly between barrierLo 105 and barrierHi 120: the option is touched at the start (row 2)",
                 fixed = TRUE)
    # The library refuses the same terms when called directly.
    condition <- conditionOf(.Call("Skarvel_hestonSLVTouchPricer", today(), 90, "NOTOUCH",
                                   "CASHORNOTHING", "ATHIT", today() + 91, process,
                                   unitLeverage, 20, 50, 20, 0, "ModifiedCraigSneyd",
                                   PACKAGE = "Skarvel"))
    expect_identical(conditionMessage(condition),
                     "a no-touch pays at maturity: payment must be \"ATEXPIRY\"")
})

test_that("a book prices touches beside vanilla options", {
    book <- data.frame(pricer = c("hestonSLVOptionPricer", "hestonSLVTouchPricer",
                                  "hestonSLVDoubleTouchPricer"),
                       strike = c(100, NA, NA), barrier = c(NA, 90, NA),
                       barrierLo = c(NA, NA, 80), barrierHi = c(NA, NA, 120),
                       maturityDate = today() + 91)
    process <- HestonProcess(r = 0.02)
    priced <- priceBook(book, process, tGrid = 50, xGrid = 50, vGrid = 25)
    alone <- hestonSLVTouchPricer(barrier = 90, maturityDate = today() + 91,
                                  hestonProcess = process, tGrid = 50, xGrid = 50, vGrid = 25)
    expect_identical(priced$value[2], alone$value)
    expect_true(all(is.finite(priced$delta)))
    expect_true(is.na(priced$theta[2]))
})
