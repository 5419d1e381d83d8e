# The Andreasen-Huge calibration error (QuantLib's maximum implied volatility
# error over the quotes, in vol points) on quotes free of arbitrage and on
# quotes with arbitrage, side by side, to place the bound above which
# localVolFromImpliedVols() refuses a calibration. Clean quotes: Heston
# smiles (a mild one, a steep index-like one, a short-dated one), the
# parametric skews of the package's examples, on grids and sparse, under every
# calibration and interpolation type. Arbitrage: a butterfly spike (0.8 at
# the money, 0.2 in the wings), a calendar crossing (total variance falls
# from the first maturity to the second).
#     R_LIBS=.lib Rscript bench/andreasen-huge-error.R
library(Skarvel)

today <- Sys.Date()
mild <- HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1, theta = 0.04,
                      sigma = 0.3, rho = -0.5, v0 = 0.04)
steep <- HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1.2, theta = 0.05,
                       sigma = 0.66, rho = -0.75, v0 = 0.03)
skew <- function(days, strikes, slope = 0.1, curvature = 0.2) {
    k <- log(strikes / 100)
    vols <- t(sapply(days / 365, function(t) 0.2 - slope * k / sqrt(t + 0.25) +
                                             curvature * k^2))
    impliedVolQuotes(today + days, strikes, vols = vols)
}
clean <- list(
    "mild Heston, 1m-1y, 70-130" = hestonImpliedVolQuotes(
        today, today + c(30, 91, 182, 365), seq(70, 130, by = 5), mild),
    "steep Heston, 1m-3m, sparse" = hestonImpliedVolQuotes(
        today, today + c(30, 61, 91),
        list(c(88, 94, 100, 104, 109), c(84, 91, 97, 103, 108, 114),
             c(81, 89, 96, 100, 106, 112, 118)), steep),
    "steep Heston, 1w-2y, 60-150" = hestonImpliedVolQuotes(
        today, today + c(7, 30, 91, 182, 365, 730), seq(60, 150, by = 10), steep),
    "skew, 4 x 7 (help page)" = skew(c(30, 91, 182, 365), seq(70, 130, by = 10)),
    "skew, 10 x 20 (bench grid)" = skew(round(seq(30, 730, length.out = 10)),
                                        seq(60, 150, length.out = 20), curvature = 0.1),
    "flat 20%, 3 x 5" = impliedVolQuotes(rep(today + c(30, 91, 365), each = 5),
                                         rep(seq(80, 120, by = 10), 3), 0.2))
spikeVols <- c(0.2, 0.2, 0.8, 0.2, 0.2)
arbitrage <- list(
    "butterfly spike" = impliedVolQuotes(rep(today + c(30, 91), each = 5),
                                         rep(c(90, 95, 100, 105, 110), 2),
                                         c(spikeVols, rep(0.2, 5))),
    "calendar crossing" = impliedVolQuotes(rep(today + c(30, 91), each = 5),
                                           rep(c(90, 95, 100, 105, 110), 2),
                                           rep(c(0.4, 0.15), each = 5)))

# Built with allowArbitrage = TRUE, so that a calibration error above the
# bound is measured instead of refused.
maxError <- function(quotes, calibrationType = "Call", interpolationType = "CubicSpline") {
    surface <- suppressWarnings(localVolFromImpliedVols(
        today, quotes, spot = 100, r = 0.02, q = 0.01, calibrationType = calibrationType,
        interpolationType = interpolationType, allowArbitrage = TRUE))
    errors <- surface$quoteErrors
    100 * c(package = max(errors[!is.nan(errors)]), quantlib = surface$calibrationError[["max"]])
}

cat("clean quotes: maximum calibration error in vol points, worst over the settings",
    "(the package's, over the quotes worth 1e-6 of the forward; QuantLib's)\n", sep = "\n")
settings <- expand.grid(calibrationType = c("Call", "Put", "CallPut"),
                        interpolationType = c("CubicSpline", "Linear", "PiecewiseConstant"),
                        stringsAsFactors = FALSE)
worstClean <- 0
for (name in names(clean)) {
    errors <- mapply(function(c, i) maxError(clean[[name]], c, i),
                     settings$calibrationType, settings$interpolationType)
    worstClean <- max(worstClean, errors["package", ])
    worst <- which.max(errors["package", ])
    cat(sprintf("  %-30s default %.4f (QuantLib %.3g), worst %.4f (QuantLib %.3g; %s)\n", name,
                errors[1, 1], errors[2, 1], errors[1, worst], errors[2, worst],
                paste(settings[worst, ], collapse = "/")))
}
cat("quotes with arbitrage, built with allowArbitrage = TRUE (default settings)\n")
for (name in names(arbitrage)) {
    errors <- maxError(arbitrage[[name]])
    cat(sprintf("  %-30s %.2f (QuantLib %.3g)\n", name, errors[1], errors[2]))
}
cat(sprintf("worst clean error %.4f vol points\n", worstClean))
