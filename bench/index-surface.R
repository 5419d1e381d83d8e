# A steep index-like implied volatility surface of our own, for the SLV
# benchmarks, and Heston parameters for it. Sourced by the benchmarks;
# defines `indexSurface()` and `indexHeston()`.
#
# The smile is SSVI's (Gatheral and Jacquier, Arbitrage-free SVI volatility
# surfaces, 2014) with a steep skew (rho -0.7, eta 1.5, gamma 0.45) and an
# at-the-money volatility from 16% at the short end to 22% far out, spot
# 4500, r 3%, q 1.5%. It is quoted at 13 maturities from 1 week to 5 years,
# each at strikes of its own: from 2.5 standard deviations below the spot
# (never below half of it) to 1.6 above, 7 to 11 of them; the 3- and 4-year
# maturities only down to 80% of the spot, the 5-year one down to 50%. The
# 5-year quotes below 70% of the spot are half a vol point richer than the
# smooth smile, as a market's wing quotes can be: between 4 and 5 years the
# Andreasen-Huge local volatility then spikes to about 12 at 70% of the spot,
# below the 4-year quotes, while it still reprices every quote.
library(Skarvel)

indexSpot <- 4500
indexRate <- 0.03
indexDividendYield <- 0.015
indexDays <- c(7, 14, 30, 61, 91, 182, 273, 365, 547, 730, 1095, 1460, 1825)

ssviVol <- function(k, t, rho = -0.7, eta = 1.5, gamma = 0.45) {
    theta <- (0.16^2 + (0.22^2 - 0.16^2) * (1 - exp(-t))) * t
    phi <- eta / theta^gamma / (1 + theta)^(1 - gamma)
    sqrt(theta / 2 * (1 + rho * phi * k + sqrt((phi * k + rho)^2 + 1 - rho^2)) / t)
}

indexStrikes <- function(i, t) {
    width <- 0.2 * sqrt(t)
    lowest <- if (t > 4.5) log(0.5) else if (t > 2.5) log(0.8) else max(-2.5 * width, log(0.5))
    round(indexSpot * exp(seq(lowest, min(1.6 * width, log(1.5)), length.out = 7 + i %% 5)), 1)
}

indexSurface <- function(referenceDate = Sys.Date()) {
    quotes <- do.call(rbind, lapply(seq_along(indexDays), function(i) {
        t <- indexDays[i] / 365
        strikes <- indexStrikes(i, t)
        k <- log(strikes / (indexSpot * exp((indexRate - indexDividendYield) * t)))
        richWing <- if (t > 4.5) 0.005 * (k < log(0.7)) else 0
        data.frame(maturity = referenceDate + indexDays[i], strike = strikes,
                   impliedVol = ssviVol(k, t) + richWing)
    }))
    impliedVolQuotes(quotes$maturity, quotes$strike, quotes$impliedVol,
                     referenceDate = referenceDate)
}

# Heston parameters for the surface. Until the package fits Heston models to
# quotes, fixed ones of the kind a fit of such a smile gives (Feller's
# condition fails: 2 kappa theta / sigma^2 = 0.67). The one place to change
# when a fit is at hand:
#     indexHeston <- function(quotes) calibrateHeston(quotes, ...)
indexHeston <- function(quotes) {
    HestonProcess(spot = indexSpot, r = indexRate, q = indexDividendYield, kappa = 2,
                  theta = 0.06, sigma = 0.6, rho = -0.7, v0 = 0.03)
}
