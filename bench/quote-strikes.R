# The strikes of the benchmarks' Heston quotes: at maturity i of t years,
# 7 to 11 strikes within 3 sigma sqrt(t) of the spot (sigma 0.2), shifted
# from one maturity to the next, from 50% to 150% of a spot of 100.
strikesAt <- function(i, t) {
    width <- 3 * 0.2 * sqrt(t)
    n <- 7 + i %% 5
    k <- seq(-min(width, log(2)), min(width, log(1.5)), length.out = n) +
        (i %% 3 - 1) * width / (3 * n)
    round(100 * exp(k[k >= log(0.5) & k <= log(1.5)]), 2)
}
