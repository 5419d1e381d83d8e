# Shared fixtures. Dates are built from today's date: QuantLib judges expiry
# against the machine's clock.

# Today's date, read once when the tests start, so that a run crossing
# midnight keeps one date throughout.
today <- local({
    date <- Sys.Date()
    function() date
})

flatRate <- function(rate) {
    force(rate)
    function(t) rate
}

# Built by slot assignment, which runs no validity check, so that tests can hand
# the library the impossible values it must refuse with its own messages.
hestonProcess <- function(spot = 100, r = flatRate(0), q = flatRate(0),
                          kappa = 1.5768, theta = 0.0398, sigma = 0.5751,
                          rho = -0.5711, v0 = 0.0175) {
    bySlotAssignment("HestonProcess", list(r = r, q = q, spot = spot, kappa = kappa,
                                           theta = theta, sigma = sigma, rho = rho,
                                           v0 = v0))
}

# An object of `className` with the given slot values, assigned slot by slot:
# the R constructors refuse impossible values, and the tests need them to reach
# the library's own checks.
bySlotAssignment <- function(className, slots) {
    object <- new(className)
    for (name in names(slots))
        slot(object, name) <- slots[[name]]
    object
}

unitLeverage <- function(t, s) 1

# A function the package made from numbers, tables or a model, stripped of the
# data that lets it reach QuantLib natively: the library calls it back in R.
withoutData <- function(f) {
    attr(f, "skarvelData") <- NULL
    attr(f, "flatRate") <- NULL
    f
}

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
