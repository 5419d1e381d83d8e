# Accuracy and cost of the touch pricers' grids: one-year touches on a
# Black-Scholes market (volatility 0.2 through the variance, leverage 1, vol
# of variance 1e-3; r = 0.03, q = 0.01) against QuantLib's analytic touch
# engines. Prints, per grid, the largest error of the cash and the asset
# touches (barriers 90 and 110; one-touch paid at the touch, no-touch), of
# the double no-touch (barriers 80 and 120) and the time per option, all
# measured in this run.
#     R_LIBS=.lib Rscript bench/touch-grid.R
suppressMessages(library(Skarvel))
today <- Sys.Date()
maturity <- today + 365
process <- HestonProcess(r = 0.03, q = 0.01, kappa = 1, theta = 0.04, sigma = 1e-3,
                         rho = 0, v0 = 0.04)
analytic <- function(lo, hi, touchType, payoffType, payment) {
    .Call("Skarvel_blackScholesTouchValue", today, lo, hi, touchType, payoffType, payment,
          maturity, 100, 0.01, 0.03, 0.2, PACKAGE = "Skarvel")
}
cases <- expand.grid(barrier = c(90, 110), payoffType = c("CASHORNOTHING", "ASSETORNOTHING"),
                     touchType = c("ONETOUCH", "NOTOUCH"), stringsAsFactors = FALSE)
cases$payment <- ifelse(cases$touchType == "ONETOUCH", "ATHIT", "ATEXPIRY")
exact <- mapply(analytic, cases$barrier, NA_real_, cases$touchType, cases$payoffType,
                cases$payment)
exactDouble <- analytic(80, 120, "NOTOUCH", "CASHORNOTHING", "ATEXPIRY")
grids <- data.frame(tGrid = c(50, 100, 200, 400, 100), xGrid = c(100, 100, 100, 100, 200),
                    vGrid = c(50, 50, 50, 50, 50))
for (g in seq_len(nrow(grids))) {
    elapsed <- system.time(single <- hestonSLVTouchPricer(
        barrier = cases$barrier, touchType = cases$touchType, payoffType = cases$payoffType,
        payment = cases$payment, maturityDate = maturity, hestonProcess = process,
        tGrid = grids$tGrid[g], xGrid = grids$xGrid[g], vGrid = grids$vGrid[g]))[["elapsed"]]
    double <- hestonSLVDoubleTouchPricer(barrierLo = 80, barrierHi = 120, touchType = "NOTOUCH",
                                         maturityDate = maturity, hestonProcess = process,
                                         tGrid = grids$tGrid[g], xGrid = grids$xGrid[g],
                                         vGrid = grids$vGrid[g])
    error <- abs(single$value - exact)
    cash <- cases$payoffType == "CASHORNOTHING"
    cat(sprintf("grid %3d/%3d/%2d  cash max |error| %.1e  asset max |error| %.1e (%.1e of the value)  double no-touch %.1e  %3.0f ms an option\n",
                grids$tGrid[g], grids$xGrid[g], grids$vGrid[g], max(error[cash]),
                max(error[!cash]), max(error[!cash] / exact[!cash]),
                abs(double$value - exactDouble), 1000 * elapsed / nrow(cases)))
}
