# The vanilla SLV pricer against a published Heston value, against
# Black-Scholes and against the properties its prices must have.

# One-year option on grid 50 x 60 x 30 (about 0.1 s): within 2e-4 of the
# published Heston value with a leverage of 1.
slvVanilla <- function(optionType = "CALL", exerciseType = "EUROPEAN",
                       process = hestonProcess(), leverageFct = unitLeverage,
                       referenceDate = today(), maturityDate = today() + 365,
                       grid = c(50, 60, 30), fdmScheme = "ModifiedCraigSneyd") {
    hestonSLVOptionPricer_(referenceDate, 100, optionType, exerciseType, maturityDate, process,
                           leverageFct, grid[1], grid[2], grid[3], 0, fdmScheme)
}

blackScholes <- function(type, spot, strike, t, r, q, vol) {
    forward <- spot * exp((r - q) * t)
    d1 <- (log(forward / strike) + vol^2 * t / 2) / (vol * sqrt(t))
    d2 <- d1 - vol * sqrt(t)
    w <- if (type == "CALL") 1 else -1
    exp(-r * t) * w * (forward * pnorm(w * d1) - strike * pnorm(w * d2))
}

test_that("a leverage of 1 gives the published Heston price", {
    expectWithin(slvVanilla()$value, 5.785155450, 1e-3)
})

test_that("the Greeks agree with prices of bumped spots and dates", {
    market <- function(spot) hestonProcess(spot = spot, r = flatRate(0.03), q = flatRate(0.01))
    priced <- slvVanilla(process = market(100))
    up <- slvVanilla(process = market(101))$value
    down <- slvVanilla(process = market(99))$value
    # One day more to maturity, from a reference date a day earlier.
    longer <- slvVanilla(process = market(100), referenceDate = today() - 1)$value
    # On the 50 x 60 x 30 grid: within 4e-4, 5e-5 and 4e-3 of the differences.
    expectWithin(priced$delta, (up - down) / 2, 2e-3)
    expectWithin(priced$gamma, up - 2 * priced$value + down, 5e-4)
    expectWithin(priced$theta, (priced$value - longer) * 365, 0.02)
})

test_that("the implied volatility reprices the option under Black-Scholes", {
    r <- 0.03
    q <- 0.01
    process <- hestonProcess(r = flatRate(r), q = flatRate(q))
    for (type in c("CALL", "PUT")) {
        priced <- slvVanilla(type, process = process)
        expect_gt(priced$impliedVol, 0.05)
        expectWithin(blackScholes(type, 100, 100, 1, r, q, priced$impliedVol), priced$value, 1e-6)
    }
})

test_that("early exercise adds value to a put and none to a call without dividends", {
    process <- hestonProcess(r = flatRate(0.05))
    american <- slvVanilla("PUT", "AMERICAN", process)$value
    european <- slvVanilla("PUT", "EUROPEAN", process)$value
    expect_gt(american, european + 0.1)
    expectWithin(slvVanilla("CALL", "AMERICAN", process)$value,
                 slvVanilla("CALL", "EUROPEAN", process)$value, 1e-3)
})

test_that("an expired option is worth nothing and has no implied volatility", {
    for (exercise in c("EUROPEAN", "AMERICAN")) {
        for (maturity in list(today(), today() - 10)) {
            expired <- slvVanilla(exerciseType = exercise, referenceDate = today() - 30,
                                  maturityDate = maturity)
            expect_identical(expired, list(value = 0, delta = 0, gamma = 0, theta = 0,
                                           impliedVol = NaN))
        }
    }
})

test_that("a constant leverage scales the variance like a Heston model", {
    # Leverage L on the Heston variance v is Heston with variance L^2 v:
    # theta and v0 times L^2, sigma times L.
    scaledHeston <- function(L) hestonProcess(theta = 0.0398 * L^2, sigma = 0.5751 * L,
                                              v0 = 0.0175 * L^2)
    levels <- c(0.8, 1, 1.2)
    values <- vapply(levels, function(L) slvVanilla(leverageFct = function(t, s) L)$value,
                     numeric(1))
    expect_true(all(diff(values) > 0.5))
    for (i in seq_along(levels)) {
        expectWithin(values[i], slvVanilla(process = scaledHeston(levels[i]))$value, 1e-6)
    }
})

test_that("the checks come in their order", {
    otherS4 <- new("HestonSLVMCParams")
    badRho <- hestonProcess()
    badRho@rho <- 1.5
    valid <- list(optionType = "CALL", exerciseType = "EUROPEAN", process = hestonProcess(),
                  grid = c(10, 20, 10), fdmScheme = "Douglas", maturityDate = today())
    cases <- list(
        # arguments that differ from the valid ones, the message they give
        list(list(exerciseType = "BERMUDAN", optionType = "CALLS", fdmScheme = "douglas",
                  process = otherS4, grid = c(10, 0, 0)), "unknown exercise type"),
        list(list(optionType = "CALLS", fdmScheme = "douglas", process = otherS4,
                  grid = c(10, 0, 0)), "unknown option type"),
        list(list(fdmScheme = "douglas", process = otherS4, grid = c(10, 0, 0)),
             "unknown scheme type"),
        list(list(process = otherS4, grid = c(10, 0, 0)),
             "Second parameter needs to be of type HestonProcess"),
        list(list(process = badRho, grid = c(10, 0, 0)), "1.5: invalid value")
    )
    for (case in cases) {
        arguments <- modifyList(valid, case[[1]])
        e <- conditionOf(do.call(slvVanilla, arguments))
        expect_identical(conditionMessage(e), case[[2]])
    }
    # A non-S4 object never reaches the class check: its conversion fails first.
    notS4 <- structure(list(), class = "HestonProcess")
    expect_identical(conditionMessage(conditionOf(slvVanilla(exerciseType = "BERMUDAN",
                                                             process = notS4))),
                     "not an S4 object")
})

test_that("a grid of 0 spot or variance points is refused", {
    # QuantLib's engine crashes on such a grid: a missing check would kill the
    # child process, not the test runner.
    messages <- inChildProcess(function() {
        process <- new("HestonProcess", r = function(t) 0, q = function(t) 0, spot = 100,
                       kappa = 1.5768, theta = 0.0398, sigma = 0.5751, rho = -0.5711,
                       v0 = 0.0175)
        refusal <- function(xGrid, vGrid, maturity) {
            tryCatch({
                hestonSLVOptionPricer_(Sys.Date(), 100, "CALL", "EUROPEAN", maturity, process,
                                       function(t, s) 1, 10, xGrid, vGrid, 0, "Douglas")
                "priced"
            }, error = conditionMessage)
        }
        c(spot = refusal(0, 10, Sys.Date() + 30), variance = refusal(10, 0, Sys.Date() + 30),
          expired = refusal(0, 0, Sys.Date()))
    })
    expect_match(messages[["spot"]], "^xGrid ")
    expect_match(messages[["variance"]], "^vGrid ")
    expect_match(messages[["expired"]], "^xGrid ")
})
