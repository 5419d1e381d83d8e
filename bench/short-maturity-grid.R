# Finite-difference grids for hestonSLVOptionPricer at short maturities: three
# steep index smiles (spot 2772.7; a Heston model whose Feller condition
# fails, alone, with a leverage that steepens its skew, and as an SLV model
# of mixing factor 0.5 calibrated by Fokker-Planck to the Andreasen-Huge
# local volatility of that Heston model's quotes at 14 to 91 days), calls at
# 21 strikes within 3 standard deviations, 14 to 61 days. Prints, per grid,
# the number of negative values, of convexity breaks across the strikes, the
# largest difference from a 100 x 400 x 50 grid and the time per option, all
# measured in this run.
#     R_LIBS=.lib Rscript bench/short-maturity-grid.R
suppressMessages(library(Skarvel))
today <- Sys.Date()
spot <- 2772.7
steepHeston <- function(mixingFactor = 1) {
    HestonProcess(spot = spot, r = 0.02, q = 0.01, kappa = 1.2, theta = 0.05, sigma = 0.66,
                  rho = -0.75, v0 = 0.03, mixingFactor = mixingFactor)
}
calibrated <- function() {
    days <- c(14, 30, 61, 91)
    strikes <- lapply(days, function(d)
        spot * exp(c(-3, -2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5) * sqrt(0.03 * d / 365)))
    quotes <- suppressWarnings(hestonImpliedVolQuotes(today, today + days, strikes,
                                                      steepHeston()))
    surface <- localVolFromImpliedVols(today, quotes, hestonProcess = steepHeston())
    model <- HestonSLVFDMModel(today, today + 91, surface$localVol, steepHeston(0.5),
                               HestonSLVFDMParams())
    leverageTable(model, seq(0, 91, by = 1) / 365, spot * exp(seq(-1.5, 1.5, by = 0.01)))
}
smiles <- list(heston = list(process = steepHeston(), leverage = 1),
               skewed = list(process = steepHeston(),
                             leverage = function(t, s) pmin(3, pmax(0.2, (s / spot)^-3))),
               calibrated = list(process = steepHeston(0.5), leverage = calibrated()))
grids <- data.frame(tGrid = c(25, 50, 25, 50, 100), xGrid = c(100, 100, 200, 200, 400))
convexityBreaks <- function(value, strike) {
    slope <- diff(value) / diff(strike)
    sum(diff(slope) < -1e-8)
}
for (smile in names(smiles)) {
    for (days in c(14, 30, 45, 61)) {
        strikes <- spot * exp(seq(-3, 3, length.out = 21) * sqrt(0.03 * days / 365))
        price <- function(g) suppressWarnings(hestonSLVOptionPricer(
            strike = strikes, maturityDate = today + days,
            hestonProcess = smiles[[smile]]$process, leverageFct = smiles[[smile]]$leverage,
            tGrid = grids$tGrid[g], xGrid = grids$xGrid[g], vGrid = 50))
        reference <- price(nrow(grids))$value
        for (g in seq_len(nrow(grids) - 1)) {
            elapsed <- system.time(calls <- price(g))[["elapsed"]]
            cat(sprintf("%-10s %2dd grid %3d/%3d/50: negative %2d (min %+.1e) convexity breaks %2d  max |diff| %.1e  %3.0f ms an option\n",
                        smile, days, grids$tGrid[g], grids$xGrid[g], sum(calls$value < 0),
                        min(calls$value), convexityBreaks(calls$value, strikes),
                        max(abs(calls$value - reference)), 1000 * elapsed / length(strikes)))
        }
    }
}
