# Where the repricing of the long deep out-of-the-money puts of the index
# surface (bench/index-surface.R) goes wrong under its Andreasen-Huge local
# volatility: the 2-year put at 50% of the spot is missed by a third of a vol
# point by repricingReport() under pure local volatility, and by as much by
# every SLV model calibrated to it.
#   1. The package's finite-difference pricer on finer grids than the
#      report's (200 steps a year, 400 spots): the error stays.
#   2. An independent pricer: Crank-Nicolson in log-spot on a range of
#      +-6 log units, the local volatility read at every step: the same error.
#   3. The Andreasen-Huge calibration on puts instead of calls: the local
#      volatility then reprices every quote, the 5-year ones too.
#
#     OMP_NUM_THREADS=1 R_LIBS=.lib Rscript bench/deep-otm-local-vol.R
source("bench/index-surface.R")

today <- Sys.Date()
quotes <- indexSurface(today)
heston <- indexHeston(quotes)
cat("load before:", system("uptime", intern = TRUE), "\n")
# The 5-year wing quotes hold a butterfly arbitrage (bench/index-surface.R).
surfaceOf <- function(type) {
    suppressWarnings(localVolFromImpliedVols(today, quotes, hestonProcess = heston,
                                             calibrationType = type, allowArbitrage = TRUE))
}
surface <- surfaceOf("Call")
twoYears <- quotes[quotes$maturity == today + 730, ]
t <- 730 / 365
forward <- indexSpot * exp((indexRate - indexDividendYield) * t)

cat("\n1. Errors of the 2-year quotes (strikes", paste(twoYears$strike, collapse = ", "),
    ") under pure local volatility, vol points\n")
process <- Skarvel:::pureLocalVolProcess(indexSpot, heston@r, heston@q)
for (grid in list(c(400, 400), c(400, 800), c(400, 1600), c(800, 400), c(1600, 800))) {
    seconds <- system.time(vols <- vapply(twoYears$strike, function(k)
        hestonSLVOptionPricer(today, k, if (k < forward) "PUT" else "CALL", "EUROPEAN",
                              today + 730, process, surface$localVol, grid[1], grid[2], 5, 2,
                              "ModifiedCraigSneyd")$impliedVol, numeric(1)))[["elapsed"]]
    cat(sprintf("  %4d steps, %4d spots: %s (%.1f s)\n", grid[1], grid[2],
                paste(sprintf("%+.3f", 100 * (vols - twoYears$impliedVol)), collapse = " "),
                seconds))
}

# A put under the local volatility by Crank-Nicolson (4 implicit steps at
# the payoff) in x = log(S), x within log(spot) + [lo, hi], its edges held at
# the discounted intrinsic value.
tridiagonalSolve <- function(a, b, c, d) {
    n <- length(d)
    for (i in 2:n) {
        m <- a[i] / b[i - 1]
        b[i] <- b[i] - m * c[i - 1]
        d[i] <- d[i] - m * d[i - 1]
    }
    d[n] <- d[n] / b[n]
    for (i in (n - 1):1) d[i] <- (d[i] - c[i] * d[i + 1]) / b[i]
    d
}
independentPut <- function(strike, maturity, lo, hi, nx = 3000, nt = 1000) {
    x <- seq(log(indexSpot) + lo, log(indexSpot) + hi, length.out = nx)
    h <- x[2] - x[1]
    s <- exp(x)
    r <- indexRate
    q <- indexDividendYield
    dt <- maturity / nt
    operator <- function(u) {
        variance <- surface$localVol(u, s)^2
        drift <- r - q - variance / 2
        list(lower = c(0, (variance / (2 * h^2) - drift / (2 * h))[-1]),
             diagonal = -variance / h^2 - r,
             upper = c((variance / (2 * h^2) + drift / (2 * h))[-nx], 0))
    }
    applyOperator <- function(A, v) A$diagonal * v + A$lower * c(0, v[-nx]) + A$upper * c(v[-1], 0)
    value <- pmax(strike - s, 0)
    for (i in nt:1) {
        theta <- if (i > nt - 4) 1 else 0.5
        explicit <- operator(i * dt)
        implicit <- operator((i - 1) * dt)
        value <- tridiagonalSolve(-theta * dt * implicit$lower, 1 - theta * dt * implicit$diagonal,
                                  -theta * dt * implicit$upper,
                                  value + (1 - theta) * dt * applyOperator(explicit, value))
        remaining <- maturity - (i - 1) * dt
        value[1] <- strike * exp(-r * remaining) - s[1] * exp(-q * remaining)
        value[nx] <- 0
    }
    approx(x, value, log(indexSpot))$y
}
blackPut <- function(strike, maturity, vol) {
    f <- indexSpot * exp((indexRate - indexDividendYield) * maturity)
    d1 <- (log(f / strike) + vol^2 * maturity / 2) / (vol * sqrt(maturity))
    exp(-indexRate * maturity) * (strike * pnorm(vol * sqrt(maturity) - d1) - f * pnorm(-d1))
}
deepPut <- twoYears[which.min(twoYears$strike), ]
cat(sprintf("\n2. The 2-year put at %.0f (quoted %.4f) by Crank-Nicolson, 3,000 spots, 1,000 steps\n",
            deepPut$strike, deepPut$impliedVol))
for (range in list(c(-4, 2), c(-5, 2), c(-6, 2.5))) {
    seconds <- system.time(value <- independentPut(deepPut$strike, t, range[1], range[2]))
    vol <- uniroot(function(v) blackPut(deepPut$strike, t, v) - value, c(0.01, 2),
                   tol = 1e-10)$root
    cat(sprintf("  log-spot range [%g, %g] around the spot: error %+.3f vol points (%.1f s)\n",
                range[1], range[2], 100 * (vol - deepPut$impliedVol), seconds[["elapsed"]]))
}

cat("\n3. Pure local volatility repricing of every quote by calibrationType, vol points\n")
for (type in c("Call", "Put", "CallPut")) {
    typed <- surfaceOf(type)
    seconds <- system.time(report <- repricingReport(typed))[["elapsed"]]
    days <- as.numeric(report$maturity - today)
    error <- abs(report$error)
    middle <- days >= 30 & days <= 1095
    worst <- which.max(error)
    cat(sprintf(paste0("  %-7s own error at the quotes max %.3f; under 1 month max %.3f; 1 month ",
                       "to 3 years mean %.3f, max %.3f; all mean %.3f, max %.3f (%s days, ",
                       "strike %.0f) (%.0f s)\n"),
                type, 100 * typed$calibrationError[["max"]], max(error[days < 30]),
                mean(error[middle]), max(error[middle]), mean(error), max(error),
                days[worst], report$strike[worst], seconds))
}
cat("load after:", system("uptime", intern = TRUE), "\n")
