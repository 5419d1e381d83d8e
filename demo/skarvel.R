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
heston <- new("HestonProcess", r = function(t) 0, q = function(t) 0, spot = 100,
              kappa = 1.5768, theta = 0.0398, sigma = 0.5751, rho = -0.5711,
              v0 = 0.0175)
for (p in c("spot", "kappa", "theta", "sigma", "rho", "v0"))
    row(p, slot(heston, p), 4)

section("Vanilla call, K = 100, T = 1y, leverage 1 (pure Heston)")
grid <- list(tGrid = 100, xGrid = 200, vGrid = 100, dampingSteps = 0, scheme = "Douglas")
price <- function(exercise) {
    hestonSLVOptionPricer_(today, 100, "CALL", exercise, maturity, heston,
                           function(t, s) 1, grid$tGrid, grid$xGrid, grid$vGrid,
                           grid$dampingSteps, grid$scheme)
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

section("Double no-touch under Black-Scholes, barriers 80 / 120, T = 1y")
dnt <- bsDoubleNoTouchBarrierPricer(today, 80, 120, 0, "KNOCKOUT", 100, "CALL",
                                    "CASHORNOTHING", maturity, 100, 0.005,
                                    0.0125, 0.1)
row("value (pays 1 if no barrier is touched)", dnt$value)

section("Forward-start call, strike fixed at the spot in 6 months, T = 1y")
forward <- hestonSLVForwardOptionPricer(today, 1, today + 182, "CALL", maturity, 1024,
                                        heston, function(t, s) 1)
row("value (QMC, 1024 antithetic pairs)", forward$value)
row("forward-start implied vol", forward$impliedVol)
