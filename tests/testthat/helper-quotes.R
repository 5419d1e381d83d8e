# Quoted surfaces of the local volatility tests.

# A sparse surface of fellerProcess() at 7 to 30 days, strikes 85 to 115.
fellerQuotes <- function(days = c(7, 14, 21, 30), strikes = seq(85, 115, by = 2.5)) {
    hestonImpliedVolQuotes(today(), today() + days, strikes, fellerProcess())
}

# A steep index-like smile (Feller's condition fails), quoted at 1 to 3
# months, each maturity at strikes of its own within 3 standard deviations.
steepProcess <- function(mixingFactor = 1) {
    HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1.2, theta = 0.05, sigma = 0.66,
                  rho = -0.75, v0 = 0.03, mixingFactor = mixingFactor)
}
steepQuotes <- function() {
    days <- c(30, 61, 91)
    strikes <- list(c(88, 94, 100, 104, 109), c(84, 91, 97, 103, 108, 114),
                    c(81, 89, 96, 100, 106, 112, 118))
    hestonImpliedVolQuotes(today(), today() + days, strikes, steepProcess())
}
