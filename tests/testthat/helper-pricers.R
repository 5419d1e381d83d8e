# Fixtures and expectations shared by the pricer tests.

# The SLV model in its Black-Scholes limit: the variance stays at `variance`
# (v0 = theta, vol of variance 1e-3), so that the spot's volatility is the
# leverage times sqrt(variance).
blackScholesLimit <- function(variance, r, q) {
    hestonProcess(r = flatRate(r), q = flatRate(q), kappa = 1, theta = variance,
                  sigma = 1e-3, rho = 0, v0 = variance)
}

constantLeverage <- function(level) {
    force(level)
    function(t, s) level
}

# An S4 object of the wrong class for the pricers' hestonProcess argument.
notAHestonProcess <- function() new("HestonSLVMCParams")

# Each case calls `price` with its `args` and must end in an R error with its
# `message`.
expectErrorMessages <- function(price, cases) {
    for (case in cases) {
        condition <- conditionOf(do.call(price, case$args))
        expect_s3_class(condition, "error")
        expect_identical(conditionMessage(condition), case$message)
    }
}
