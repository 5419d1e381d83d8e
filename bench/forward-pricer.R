# Cost of a forward-start pricing at the demo's settings (reset in 6 months,
# maturity 1 year, 1024 antithetic pairs), per antithetic pair and per R
# callback, side by side with a bare call of the same R function from an R
# loop. Run after `make install`:
#   R_LIBS=.lib Rscript bench/forward-pricer.R
library(Skarvel)

today <- Sys.Date()
pairs <- 1024
rounds <- 3
zero <- compiler::cmpfun(function(t) 0)
unit <- compiler::cmpfun(function(t, s) 1)
heston <- new("HestonProcess", r = zero, q = zero, spot = 100, kappa = 1.5768,
              theta = 0.0398, sigma = 0.5751, rho = -0.5711, v0 = 0.0175)
price <- function(process, leverage, n) {
    hestonSLVForwardOptionPricer(today, 1, today + 182, "CALL", today + 365, n,
                                 process, leverage)
}
cpuSeconds <- function(expr) {
    t <- system.time(expr)
    t[["user.self"]] + t[["sys.self"]]
}

# Callbacks per pair, counted on a small run (the inversion's few curve calls
# are left out by differencing two path counts).
counts <- new.env()
counting <- function(f) function(...) { counts$n <- counts$n + 1; f(...) }
callbacksFor <- function(n) {
    counts$n <- 0
    price(new("HestonProcess", r = counting(zero), q = counting(zero), spot = 100,
              kappa = 1.5768, theta = 0.0398, sigma = 0.5751, rho = -0.5711,
              v0 = 0.0175), counting(unit), n)
    counts$n
}
perPair <- (callbacksFor(8) - callbacksFor(4)) / 4

pricing <- bare <- numeric(rounds)
for (i in seq_len(rounds)) {
    pricing[i] <- cpuSeconds(price(heston, unit, pairs))
    bare[i] <- cpuSeconds(for (k in seq_len(pairs * perPair)) unit(0.5, 100))
}
pairMs <- 1000 * min(pricing) / pairs
callbackUs <- 1e6 * min(pricing) / (pairs * perPair)
bareUs <- 1e6 * min(bare) / (pairs * perPair)
cat(sprintf("callbacks per antithetic pair          %d\n", as.integer(perPair)))
cat(sprintf("time per antithetic pair               %.3f ms (min of %d rounds)\n",
            pairMs, rounds))
cat(sprintf("time per callback, pricing included    %.2f us\n", callbackUs))
cat(sprintf("bare R call from an R loop             %.2f us\n", bareUs))
cat(sprintf("ratio                                  %.1f\n", callbackUs / bareUs))
