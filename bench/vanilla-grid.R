# Accuracy and cost of finite-difference grids for hestonSLVOptionPricer: the
# benchmark Heston model of HestonProcess() with a leverage of 1, European
# calls at strikes 70 to 140 and maturities of three months and one year,
# against the model's semi-analytic prices (Albrecher et al.'s form of the
# characteristic function, integrated numerically). Prints, per grid, the
# largest error over the strikes, the error at the money and the time per
# option, all measured in this run.
#     R_LIBS=.lib Rscript bench/vanilla-grid.R
library(Skarvel)

hestonCall <- function(process, strike, t) {
    kappa <- process@kappa; theta <- process@theta; sigma <- process@sigma
    rho <- process@rho; v0 <- process@v0; spot <- process@spot
    phi <- function(u) {
        iu <- 1i * u
        b <- kappa - rho * sigma * iu
        d <- sqrt(b^2 + sigma^2 * (iu + u^2))
        g <- (b - d) / (b + d)
        e <- exp(-d * t)
        exp(iu * log(spot) + theta * kappa / sigma^2 * ((b - d) * t - 2 * log((1 - g * e) / (1 - g))) +
            v0 / sigma^2 * (b - d) * (1 - e) / (1 - g * e))
    }
    probability <- function(f) {
        0.5 + integrate(function(u) Re(exp(-1i * u * log(strike)) * f(u) / (1i * u)), 0, 200,
                        subdivisions = 2000, rel.tol = 1e-12)$value / pi
    }
    spot * probability(function(u) phi(u - 1i) / phi(-1i)) - strike * probability(phi)
}

process <- HestonProcess()  # r = q = 0
strikes <- c(70, 80, 90, 100, 110, 120, 140)
grids <- data.frame(tGrid = c(25, 25, 25, 25, 25, 25, 100),
                    xGrid = c(50, 100, 100, 200, 200, 400, 200),
                    vGrid = c(25, 25, 50, 50, 100, 50, 100),
                    fdmScheme = "ModifiedCraigSneyd", stringsAsFactors = FALSE)
for (days in c(91, 365)) {
    maturity <- Sys.Date() + days
    exact <- vapply(strikes, function(k) hestonCall(process, k, days / 365), numeric(1))
    for (g in seq_len(nrow(grids))) {
        elapsed <- system.time(prices <- hestonSLVOptionPricer(
            strike = strikes, maturityDate = maturity, hestonProcess = process,
            tGrid = grids$tGrid[g], xGrid = grids$xGrid[g], vGrid = grids$vGrid[g],
            fdmScheme = grids$fdmScheme[g]))[["elapsed"]]
        error <- prices$value - exact
        cat(sprintf("T %3dd  grid %3d/%3d/%3d %s  max |error| %.1e  at the money %+.1e  %4.0f ms an option\n",
                    days, grids$tGrid[g], grids$xGrid[g], grids$vGrid[g], grids$fdmScheme[g],
                    max(abs(error)), error[strikes == 100], 1000 * elapsed / length(strikes)))
    }
}
