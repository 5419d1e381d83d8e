# Finite-difference grids for hestonSLVOptionPricer at short maturities: two
# steep index smiles (spot 2772.7; a Heston model whose Feller condition
# fails, alone and with a leverage that steepens its skew), calls at 21
# strikes within 3 standard deviations, 14 to 61 days. Prints, per grid, the
# number of negative values, of convexity breaks across the strikes, the
# largest difference from a 100 x 400 x 50 grid and the time per option, all
# measured in this run.
#     R_LIBS=.lib Rscript bench/short-maturity-grid.R
suppressMessages(library(Skarvel))
spot <- 2772.7
process <- HestonProcess(spot = spot, r = 0.02, q = 0.01, kappa = 1.2, theta = 0.05,
                         sigma = 0.66, rho = -0.75, v0 = 0.03)
smiles <- list(heston = 1, skewed = function(t, s) pmin(3, pmax(0.2, (s / spot)^-3)))
grids <- data.frame(tGrid = c(25, 50, 25, 50, 100), xGrid = c(100, 100, 200, 200, 400))
convexityBreaks <- function(value, strike) {
    slope <- diff(value) / diff(strike)
    sum(diff(slope) < -1e-9 * spot)
}
for (smile in names(smiles)) {
    for (days in c(14, 30, 45, 61)) {
        strikes <- spot * exp(seq(-3, 3, length.out = 21) * sqrt(0.03 * days / 365))
        price <- function(g) suppressWarnings(hestonSLVOptionPricer(
            strike = strikes, maturityDate = Sys.Date() + days, hestonProcess = process,
            leverageFct = smiles[[smile]], tGrid = grids$tGrid[g], xGrid = grids$xGrid[g],
            vGrid = 50))
        reference <- price(nrow(grids))$value
        for (g in seq_len(nrow(grids) - 1)) {
            elapsed <- system.time(calls <- price(g))[["elapsed"]]
            cat(sprintf("%-6s %2dd grid %3d/%3d/50: negative %2d (min %+.1e) convexity breaks %2d  max |diff| %.1e  %3.0f ms an option\n",
                        smile, days, grids$tGrid[g], grids$xGrid[g], sum(calls$value < 0),
                        min(calls$value), convexityBreaks(calls$value, strikes),
                        max(abs(calls$value - reference)), 1000 * elapsed / length(strikes)))
        }
    }
}
