# Skarvel end to end: a Heston model, options priced under stochastic local
# volatility, and a double no-touch under Black-Scholes.
library(Skarvel)

section <- function(title) cat("\n", title, "\n", strrep("-", nchar(title)), "\n", sep = "")
row <- function(label, value, digits = 6) {
    cat(sprintf("  %-34s %s\n", label, formatC(value, digits = digits, format = "f")))
}

today <- Sys.Date()
maturity <- today + 365

cat("Skarvel on QuantLib", quantLibVersion(), "- valuation date", format(today), "\n")

section("Heston model")
heston <- HestonProcess(spot = 100, r = 0, q = 0, kappa = 1.5768, theta = 0.0398,
                        sigma = 0.5751, rho = -0.5711, v0 = 0.0175)
for (p in c("spot", "kappa", "theta", "sigma", "rho", "v0"))
    row(p, slot(heston, p), 4)

section("Vanilla call, K = 100, T = 1y, leverage 1 (pure Heston)")
grid <- list(tGrid = 100, xGrid = 200, vGrid = 100, dampingSteps = 0, scheme = "Douglas")
price <- function(exercise) {
    hestonSLVOptionPricer(strike = 100, exerciseType = exercise, maturityDate = maturity,
                          hestonProcess = heston, leverageFct = 1, tGrid = grid$tGrid,
                          xGrid = grid$xGrid, vGrid = grid$vGrid,
                          dampingSteps = grid$dampingSteps, fdmScheme = grid$scheme)
}
european <- price("EUROPEAN")
american <- price("AMERICAN")
row("European value (SLV, FD)", european$value)
row("Heston semi-analytic value", 5.785155450)
row("difference", european$value - 5.785155450)
row("delta", european$delta)
row("gamma", european$gamma)
row("theta (per year)", european$theta)
row("Black-Scholes implied vol", european$impliedVol)
row("American value", american$value)
row("American implied vol", american$impliedVol)

section("Vanilla smile, T = 1y, the default grid")
smile <- hestonSLVOptionPricer(strike = c(80, 90, 100, 110, 120), maturityDate = maturity,
                               hestonProcess = heston)
print(smile[, c("strike", "value", "delta", "impliedVol")], digits = 6, row.names = FALSE)

section("Double no-touch under Black-Scholes, barriers 80 / 120, T = 1y")
dnt <- bsDoubleNoTouchBarrierPricer(barrierLo = 80, barrierHi = 120, maturityDate = maturity,
                                    spot = 100, dividendYield = 0.005,
                                    riskFreeRate = 0.0125, volatility = 0.1)
row("value (pays 1 if no barrier is touched)", dnt$value)
