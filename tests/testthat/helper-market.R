# Shared fixtures. Dates are built from today's date: QuantLib judges expiry
# against the machine's clock.

today <- function() Sys.Date()

flatRate <- function(rate) {
    force(rate)
    function(t) rate
}

# Built by slot assignment, which runs no validity check, so that tests can hand
# the library the impossible values it must refuse with its own messages.
hestonProcess <- function(spot = 100, r = flatRate(0), q = flatRate(0),
                          kappa = 1.5768, theta = 0.0398, sigma = 0.5751,
                          rho = -0.5711, v0 = 0.0175) {
    process <- new("HestonProcess")
    process@r <- r
    process@q <- q
    process@spot <- spot
    process@kappa <- kappa
    process@theta <- theta
    process@sigma <- sigma
    process@rho <- rho
    process@v0 <- v0
    process
}

unitLeverage <- function(t, s) 1

# The condition an expression raises, or NULL.
conditionOf <- function(expr) {
    tryCatch({ expr; NULL }, error = function(e) e, interrupt = function(i) i)
}

# Runs `code` (a function) in a child R process with the package loaded, so
# that a crash fails the test instead of killing the runner.
inChildProcess <- function(code, timeout = 120) {
    callr::r(function(code) { library(Skarvel); code() }, args = list(code = code),
             libpath = .libPaths(), timeout = timeout, error = "error")
}
