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

section("Down-and-out call under SLV, K = 100, barrier 90, T = 1y, leverage 1")
barrierOption <- function(kind) {
    hestonSLVBarrierPricer(barrier = 90, barrierType = kind, strike = 100,
                           maturityDate = maturity, hestonProcess = heston,
                           tGrid = grid$tGrid, xGrid = grid$xGrid, vGrid = grid$vGrid,
                           dampingSteps = grid$dampingSteps, fdmScheme = grid$scheme)
}
downOut <- barrierOption("DOWNOUT")
downIn <- barrierOption("DOWNIN")
row("value", downOut$value)
row("delta", downOut$delta)
row("gamma", downOut$gamma)
row("theta (per year)", downOut$theta)
row("Black-Scholes implied vol", downOut$impliedVol)
row("down-and-in value", downIn$value)
row("in + out - European (parity)", downIn$value + downOut$value - european$value, 10)

section("Double no-touch under SLV beside Black-Scholes, barriers 80 / 120, T = 1y")
# Variance held at 0.01 (vol of variance 1e-3) with leverage 1: Black-Scholes
# at volatility 0.1. The finite-difference engine pays the payoff at maturity,
# so the double no-touch is a cash-or-nothing call struck at 0.
constantVariance <- HestonProcess(spot = 100, r = 0.0125, q = 0.005, kappa = 1,
                                  theta = 0.01, sigma = 1e-3, rho = 0, v0 = 0.01)
stochasticVariance <- HestonProcess(spot = 100, r = 0.0125, q = 0.005, kappa = 1.5768,
                                    theta = 0.01, sigma = 0.2, rho = -0.5711, v0 = 0.01)
slvDnt <- function(process) {
    hestonSLVDoubleNoTouchBarrierPricer(barrierLo = 80, barrierHi = 120,
                                        maturityDate = maturity, hestonProcess = process,
                                        tGrid = grid$tGrid, xGrid = grid$xGrid)$value
}
dntConstantVariance <- slvDnt(constantVariance)
row("Black-Scholes, vol 0.1", dnt$value)
row("SLV, variance 0.01 held constant", dntConstantVariance)
row("difference", dntConstantVariance - dnt$value)
row("SLV, vol of variance 0.2", slvDnt(stochasticVariance))

section("Leverage function calibrated to a Heston local volatility, T = 90 days")
# A Heston model that satisfies Feller's condition, its own local volatility
# tabulated, and the SLV leverage calibrated back to it: L should be near 1.
fellerHeston <- HestonProcess(spot = 100, r = 0.01, q = 0, kappa = 1, theta = 0.04,
                              sigma = 0.3, rho = -0.5, v0 = 0.04)
horizon <- today + 90
timed <- function(label, expr) {
    seconds <- system.time(value <- expr)[["elapsed"]]
    row(paste(label, "(seconds)"), seconds, 2)
    value
}
surface <- timed("Heston local vol surface", HestonLocalVolSurface(today, horizon, fellerHeston))
localVol <- surface$localVol
fdmParams <- HestonSLVFDMParams(xGrid = 101, vGrid = 101, tMaxStepsPerYear = 500,
                                tMinStepsPerYear = 50, vLowerEps = 1e-8, vUpperEps = 1e-8,
                                vMin = 0, vLowerBoundDensity = 1, vUpperBoundDensity = 1,
                                leverageFctPropEps = 1e-6)
mcParams <- HestonSLVMCParams(timeStepsPerYear = 91, nBins = 51, calibrationPaths = 4096)
fdmModel <- HestonSLVFDMModel(today, horizon, localVol, fellerHeston, fdmParams)
mcModel <- HestonSLVMCModel(today, horizon, localVol, fellerHeston, mcParams)
fdmLeverage <- fdmModel$leverageFunction
mcLeverage <- mcModel$leverageFunction
invisible(timed("Fokker-Planck calibration, 101 x 101", fdmLeverage(0.1, 100)))
invisible(timed("Monte Carlo calibration, 4096 paths", mcLeverage(0.1, 100)))

times <- c(10, 30, 60, 89) / 365
spots <- c(85, 90, 95, 100, 105, 110, 115)
leverageOnGrid <- function(model) {
    table <- leverageSurface(model, times, spots)
    rownames(table) <- sprintf("t = %2.0fd", times * 365)
    round(table, 4)
}
cat("\n  Fokker-Planck leverage L(t, s):\n")
print(leverageOnGrid(fdmModel))
cat("\n  Monte Carlo leverage L(t, s):\n")
print(leverageOnGrid(mcModel))

picture <- file.path(tempdir(), "skarvel-leverage.png")
png(picture, width = 800, height = 600)
pictureTimes <- seq(5, 89, length.out = 30) / 365
pictureSpots <- seq(85, 115, length.out = 40)
plotLeverage(fdmModel, pictureTimes, pictureSpots,
             main = "Fokker-Planck leverage calibrated to the Heston local volatility")
invisible(dev.off())
cat("\n  picture of the leverage function:", picture, "\n")

section("90-day calls: SLV with the calibrated leverage against pure Heston")
calls <- function(leverage) {
    hestonSLVOptionPricer(strike = c(90, 100, 110), maturityDate = horizon,
                          hestonProcess = fellerHeston, leverageFct = leverage,
                          tGrid = 100, xGrid = 200, vGrid = 100)
}
slv <- calls(fdmModel)
pureHeston <- calls(1)
for (i in 1:3) {
    row(sprintf("K = %3d  SLV value", slv$strike[i]), slv$value[i], 4)
    row("                         Heston value", pureHeston$value[i], 4)
    row("             implied vol difference", slv$impliedVol[i] - pureHeston$impliedVol[i], 6)
}

section("Forward-start call, strike fixed at the spot in 6 months, T = 1y")
forward <- hestonSLVForwardOptionPricer(resetDate = today + 182, maturityDate = maturity,
                                        nPaths = 1024, hestonProcess = heston)
row("value (QMC, 1024 antithetic pairs)", forward$value)
row("forward-start implied vol", forward$impliedVol)

section("From implied volatility quotes to an exotic, T = 30 to 90 days")
# A market quoted as Black volatilities: here generated by a Heston model with
# a steeper skew than the one the SLV model is built on (vanilla pricer,
# leverage 1, out-of-the-money options inverted; 200 spot points, since on the
# default 100 the 30-day call at 115 is 1.5 vol points too low). Their
# Andreasen-Huge local volatility, the SLV leverage calibrated to it on
# fellerHeston, the repricing reports of both, then a barrier and a double
# no-touch under the calibrated model beside the quoting model, which prices
# the same vanillas.
marketHeston <- HestonProcess(spot = 100, r = 0.01, q = 0, kappa = 2, theta = 0.04,
                              sigma = 0.5, rho = -0.8, v0 = 0.04)
quoteDays <- c(30, 60, 90)
quoteStrikes <- seq(85, 115, by = 5)
quoteGrid <- expand.grid(strike = quoteStrikes, days = quoteDays)
optionTypes <- ifelse(quoteGrid$strike < 100, "PUT", "CALL")
marketQuotes <- timed("Heston quotes, 3 x 7", hestonSLVOptionPricer(
    strike = quoteGrid$strike, optionType = optionTypes, maturityDate = today + quoteGrid$days,
    hestonProcess = marketHeston, tGrid = 50, xGrid = 200))
quotes <- matrix(marketQuotes$impliedVol, length(quoteDays), byrow = TRUE,
                 dimnames = list(sprintf("%2dd", quoteDays), quoteStrikes))
cat("\n  quoted implied volatilities:\n")
print(round(quotes, 4))
localVol <- timed("Andreasen-Huge local volatility", localVolFromImpliedVols(
    today, today + quoteDays, quoteStrikes, quotes, fellerHeston))
print(localVol)
picture <- file.path(tempdir(), "skarvel-local-vol.png")
png(picture, width = 1000, height = 500)
plot(localVol)
invisible(dev.off())
cat("  picture of the quotes and their local volatility:", picture, "\n")
lvReport <- timed("repricing under pure local volatility", repricingReport(localVol))
print(summary(lvReport))

quotedModel <- HestonSLVFDMModel(today, today + max(quoteDays), localVol$localVol,
                                 fellerHeston, fdmParams)
quotedLeverage <- quotedModel$leverageFunction
invisible(timed("Fokker-Planck calibration, 101 x 101", quotedLeverage(0.1, 100)))
print(quotedModel)
slvReport <- timed("repricing under SLV", repricingReport(quotedModel, xGrid = 200))
cat("\n  repricing errors of the quotes, implied vol points (SLV - quote):\n")
print(summary(slvReport))
row("largest |error|, vol points", max(abs(slvReport$error)), 3)

exotics <- function(process, leverage) {
    c(downOut = hestonSLVBarrierPricer(barrier = 90, barrierType = "DOWNOUT", strike = 100,
                                       maturityDate = horizon, hestonProcess = process,
                                       leverageFct = leverage, xGrid = 200,
                                       vGrid = 100)$value,
      doubleNoTouch = hestonSLVDoubleNoTouchBarrierPricer(
          barrierLo = 90, barrierHi = 110, maturityDate = horizon, hestonProcess = process,
          leverageFct = leverage, xGrid = 200, vGrid = 100)$value)
}
slvExotics <- exotics(fellerHeston, quotedModel)
hestonExotics <- exotics(marketHeston, 1)
row("down-and-out call K 100, B 90: SLV", slvExotics[["downOut"]], 4)
row("                     quoting Heston", hestonExotics[["downOut"]], 4)
row("double no-touch 90 / 110: SLV", slvExotics[["doubleNoTouch"]], 4)
row("                     quoting Heston", hestonExotics[["doubleNoTouch"]], 4)
