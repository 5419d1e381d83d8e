# Market inputs seen through prices: rate curves from R functions, the
# HestonProcess description and the finite-difference scheme names.

# Vanilla under SLV with a leverage of 1; `maturity` today prices nothing but
# still builds every input, which is all the input checks need.
vanilla <- function(process = hestonProcess(), optionType = "CALL",
                    referenceDate = today(), maturityDate = today(),
                    fdmScheme = "Douglas", grid = c(10, 20, 10)) {
    hestonSLVOptionPricer_(referenceDate, 100, optionType, "EUROPEAN", maturityDate, process,
                           unitLeverage, grid[1], grid[2], grid[3], 0, fdmScheme)
}

test_that("European put-call parity holds with time-dependent r(t) and q(t) from the reference date", {
    r <- function(t) 0.02 + 0.01 * t
    q <- function(t) 0.01 + 0.005 * t
    process <- hestonProcess(r = r, q = q)
    # Valued 30 days after the reference date, expiring 365 days after it.
    referenceDate <- today() - 30
    maturityDate <- today() + 335
    tMaturity <- 1
    # Grid 50 x 60 x 30: parity within 6e-3. Measuring T from today instead of
    # the reference date is off by 0.16, and flat rates r(0), q(0) by 0.49.
    price <- function(type) {
        vanilla(process, type, referenceDate, maturityDate, "ModifiedCraigSneyd",
                c(50, 60, 30))$value
    }
    forward <- 100 * exp(-q(tMaturity) * tMaturity) - 100 * exp(-r(tMaturity) * tMaturity)
    expectWithin(price("CALL") - price("PUT"), forward, 0.02)
})

setClass("LookalikeProcess",
         slots = c(r = "ANY", q = "ANY", spot = "ANY", kappa = "ANY", theta = "ANY",
                   sigma = "ANY", rho = "ANY", v0 = "ANY"))

withSlot <- function(name, value, check = TRUE) {
    process <- hestonProcess()
    slot(process, name, check = check) <- value
    process
}
withoutSlot <- function(name) {
    process <- hestonProcess()
    attr(process, name) <- NULL
    process
}

test_that("the HestonProcess description is checked in its order, with its messages", {
    # Every slot of the lookalike would fail its conversion if it were read.
    lookalike <- new("LookalikeProcess", r = 0.05, q = 0.01, spot = "100", kappa = "1",
                     theta = "1", sigma = "1", rho = "0", v0 = "1")
    cases <- list(
        list(lookalike, "Rcpp::exception", "Second parameter needs to be of type HestonProcess"),
        list(withSlot("r", 0.05, check = FALSE), "Rcpp::not_compatible", "cannot convert to function"),
        list(withSlot("q", "0.01", check = FALSE), "Rcpp::not_compatible", "cannot convert to function"),
        list(withoutSlot("v0"), "Rcpp::no_such_slot", "no such slot"),
        list(withoutSlot("r"), "Rcpp::no_such_slot", "no such slot"),
        list(withSlot("kappa", c(1, 2)), "Rcpp::not_compatible", "expecting a single value"),
        list(withSlot("spot", "100", check = FALSE), "Rcpp::not_compatible", "not compatible with requested type"),
        list(withSlot("rho", 1.5), "QuantLib::Error", "1.5: invalid value"),
        list(withSlot("rho", -1.01), "QuantLib::Error", "-1.01: invalid value"),
        list(withSlot("v0", 0), "QuantLib::Error", "0: invalid value"),
        list(withSlot("kappa", 0), "QuantLib::Error", "0: invalid value"),
        list(withSlot("theta", -0.1), "QuantLib::Error", "-0.1: invalid value"),
        list(withSlot("sigma", 0), "QuantLib::Error", "0: invalid value")
    )
    for (case in cases) {
        expect_condition_of(conditionOf(vanilla(case[[1]])), case[[2]], case[[3]])
    }
})

test_that("rho of -1 and 1 is accepted", {
    for (rho in c(-1, 1)) {
        expect_identical(vanilla(withSlot("rho", rho))$value, 0)
    }
})

test_that("the seven scheme names are matched exactly", {
    schemes <- c("Douglas", "CraigSneyd", "ModifiedCraigSneyd", "Hundsdorfer",
                 "ModifiedHundsdorfer", "ImplicitEuler", "ExplicitEuler")
    # One-month call on a 10 x 20 x 10 grid: the schemes agree within 0.02,
    # except explicit Euler, unstable on 10 steps; each name gives its own scheme.
    values <- vapply(schemes, function(s) vanilla(maturityDate = today() + 30, fdmScheme = s)$value,
                     numeric(1))
    expect_true(all(is.finite(values)))
    expect_lt(diff(range(values[schemes != "ExplicitEuler"])), 0.05)
    expect_length(unique(values), length(schemes))
    for (name in c("douglas", "Douglas ", " Douglas", "", "DOUGLAS", "Craig-Sneyd")) {
        expect_condition_of(conditionOf(vanilla(fdmScheme = name)), "Rcpp::exception",
                            "unknown scheme type")
    }
})

test_that("the scheme name is checked before the HestonProcess", {
    e <- conditionOf(vanilla(process = new("LookalikeProcess"), fdmScheme = "douglas"))
    expect_condition_of(e, "Rcpp::exception", "unknown scheme type")
})

test_that("callbacks get time from the reference date first, then spot, from the global environment", {
    seen <- new.env()
    seen$leverage <- NULL
    seen$rates <- NULL
    seen$frames <- list()
    leverage <- function(t, s) {
        seen$leverage <- rbind(seen$leverage, c(t, s))
        seen$frames[[length(seen$frames) + 1]] <- parent.frame()
        1
    }
    rate <- function(t) {
        seen$rates <- c(seen$rates, t)
        0.02
    }
    # Reference date 30 days back, maturity 335 days ahead: times run to 1 year.
    hestonSLVOptionPricer_(today() - 30, 100, "CALL", "EUROPEAN", today() + 335,
                           hestonProcess(r = rate), leverage, 10, 20, 10, 0, "Douglas")
    expect_gte(min(seen$leverage[, 1]), 0)
    expect_lte(max(seen$leverage[, 1]), 1 + 1e-12)
    expect_gt(max(seen$leverage[, 1]), 0.9)
    expect_lt(min(seen$leverage[, 2]), 100)
    expect_gt(max(seen$leverage[, 2]), 100)
    expect_gte(min(seen$rates), 0)
    expect_lte(max(seen$rates), 1 + 1e-12)
    expect_true(all(vapply(seen$frames, identical, logical(1), globalenv())))
})
