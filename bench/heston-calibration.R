# calibrateHeston() on quotes of known Heston models and on a steep index-like
# surface that no Heston model makes: per case the largest parameter error
# (known models), the fit's root-mean-square and maximum errors in vol
# points, how the optimiser ended, its evaluations and the run time.
#     R_LIBS=.lib Rscript bench/heston-calibration.R
library(Skarvel)

today <- Sys.Date()
parameterNames <- c("v0", "kappa", "theta", "sigma", "rho")
parametersOf <- function(p) vapply(parameterNames, function(n) slot(p, n), numeric(1))

# 1 week to 5 years, 9 strikes per maturity within 2.5 standard deviations.
days <- c(7, 14, 30, 61, 91, 182, 365, 730, 1095, 1825)
strikesFor <- function(spot) {
    lapply(days, function(d) round(spot * exp(seq(-2.5, 1.5, by = 0.5) * 0.22 * sqrt(d / 365)), 2))
}

known <- list(
    `index fit (Feller fails)` = HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1.2,
                                              theta = 0.05, sigma = 0.66, rho = -0.75,
                                              v0 = 0.03),
    `Feller holds` = HestonProcess(spot = 4500, r = 0.03, q = 0.015, kappa = 3, theta = 0.04,
                                   sigma = 0.4, rho = -0.6, v0 = 0.05),
    `fast, high vol of vol` = HestonProcess(spot = 100, r = 0.01, kappa = 5, theta = 0.06,
                                            sigma = 1.2, rho = -0.8, v0 = 0.02))

row <- function(case, start, fitted, seconds, truth = NULL) {
    fit <- attr(hestonFitReport(fitted), "fit")
    data.frame(case = case, start = start,
               maxParameterError = if (is.null(truth)) NA else
                   max(abs(parametersOf(fitted) - parametersOf(truth))),
               rmsVolPoints = fit$rmsError, maxVolPoints = fit$maxError,
               ended = fit$endCriteria, evaluations = fit$evaluations, seconds = seconds)
}

timed <- function(expr) {
    seconds <- system.time(value <- expr)[["elapsed"]]
    list(value = value, seconds = seconds)
}

rows <- list()
for (name in names(known)) {
    truth <- known[[name]]
    quotes <- suppressWarnings(hestonImpliedVolQuotes(today, today + days,
                                                      strikesFor(truth@spot), truth))
    away <- parametersOf(truth) * c(1.3, 0.7, 1.3, 0.7, 0.7)
    for (start in c("30% away", "default")) {
        run <- timed(calibrateHeston(today, quotes, spot = truth@spot, r = truth@r,
                                     q = truth@q, maxError = Inf,
                                     start = if (start == "30% away") away))
        rows[[length(rows) + 1]] <- row(name, start, run$value, run$seconds, truth)
    }
}

# An SSVI surface of an index: a steep skew that flattens with the maturity.
spot <- 4500
ssvi <- do.call(rbind, lapply(days, function(d) {
    t <- d / 365
    forward <- spot * exp(0.015 * t)
    k <- seq(-2.5, 1.5, by = 0.5) * 0.22 * sqrt(t)
    theta <- 0.04 * t + 0.002 * (1 - exp(-5 * t))
    phi <- 0.8 / sqrt(theta)
    w <- theta / 2 * (1 - 0.7 * phi * k + sqrt((phi * k - 0.7)^2 + 1 - 0.49))
    data.frame(maturity = today + d, strike = round(forward * exp(k)), impliedVol = sqrt(w / t))
}))
ssvi <- impliedVolQuotes(ssvi$maturity, ssvi$strike, ssvi$impliedVol)
run <- timed(calibrateHeston(today, ssvi, spot = spot, r = 0.03, q = 0.015, maxError = Inf))
rows[[length(rows) + 1]] <- row("SSVI index surface", "default", run$value, run$seconds)

cat(sprintf("%d quotes a case, %d maturities from %d days to %d years\n",
            length(days) * 9, length(days), min(days), max(days) %/% 365))
print(do.call(rbind, rows), digits = 3, row.names = FALSE)
print(summary(hestonFitReport(run$value)))
