#' A Heston process
#'
#' Describes the Heston model of the spot: its risk-free zero rate `r(t)` and
#' dividend yield `q(t)` as R functions of the year fraction `t` from the
#' reference date (continuously compounded, Actual/365 Fixed), the spot level
#' and the five Heston parameters, with the mixing factor of the stochastic
#' local volatility dynamics.
#'
#' @slot r function of one argument: the risk-free zero rate r(t).
#' @slot q function of one argument: the dividend yield q(t).
#' @slot spot spot level of the underlying.
#' @slot kappa speed of mean reversion of the variance.
#' @slot theta long-run variance.
#' @slot sigma volatility of the variance.
#' @slot rho correlation of spot and variance.
#' @slot v0 initial variance.
#' @slot mixingFactor factor in (0, 1] of the volatility of the variance in
#'   the stochastic local volatility models and pricers: 1 (the default) for
#'   the full Heston dynamics of the variance, towards 0 for the local
#'   volatility limit. The pure Heston model of [HestonLocalVolSurface()]
#'   ignores it. An object saved before the slot existed behaves as with 1.
#' @export
#' @examples
#' process <- new("HestonProcess", r = function(t) 0.03, q = function(t) 0.01,
#'                spot = 100, kappa = 1.5, theta = 0.04, sigma = 0.3,
#'                rho = -0.7, v0 = 0.04)
setClass("HestonProcess",
         slots = c(r = "function", q = "function", spot = "numeric",
                   kappa = "numeric", theta = "numeric", sigma = "numeric",
                   rho = "numeric", v0 = "numeric", mixingFactor = "numeric"),
         prototype = list(mixingFactor = 1))

#' Settings of the Fokker-Planck calibration of the leverage function
#'
#' @slot greensAlgorithm Green's function of the first step: "Gaussian",
#'   "ZeroCorrelation" or "SemiAnalytical".
#' @slot transformationType variance coordinate: "Plain", "Power" or "Log".
#' @slot fdmSchemeType finite-difference scheme, such as "Douglas" or
#'   "ModifiedCraigSneyd".
#' @slot xGrid,vGrid points of the spot and variance grids.
#' @slot tMaxStepsPerYear,tMinStepsPerYear bounds of the time steps per year.
#' @slot tStepNumberDecay decay of the number of time steps.
#' @slot predictionCorrectionSteps prediction-correction steps per time step.
#' @slot x0Density,localVolEpsProb,vLowerEps,vUpperEps,vMin,v0Density,vLowerBoundDensity,vUpperBoundDensity,leverageFctPropEps
#'   numerical parameters of the density and of the leverage function.
#' @slot maxIntegrationIterations iterations of the density integration.
#' @export
setClass("HestonSLVFDMParams",
         slots = c(greensAlgorithm = "character", transformationType = "character",
                   fdmSchemeType = "character", xGrid = "numeric", vGrid = "numeric",
                   tMaxStepsPerYear = "numeric", tMinStepsPerYear = "numeric",
                   tStepNumberDecay = "numeric", predictionCorrectionSteps = "numeric",
                   x0Density = "numeric", localVolEpsProb = "numeric",
                   maxIntegrationIterations = "numeric", vLowerEps = "numeric",
                   vUpperEps = "numeric", vMin = "numeric", v0Density = "numeric",
                   vLowerBoundDensity = "numeric", vUpperBoundDensity = "numeric",
                   leverageFctPropEps = "numeric"))

#' Settings of the Monte Carlo calibration of the leverage function
#'
#' @slot qmc `TRUE` for Sobol quasi-random numbers, `FALSE` for
#'   Mersenne-Twister pseudo-random numbers.
#' @slot timeStepsPerYear time steps per year of the simulation.
#' @slot nBins number of spot bins per time step.
#' @slot calibrationPaths number of simulated paths.
#' @slot mandatoryDates dates the simulation's time grid keeps besides its
#'   even steps (none by default); `NA` leaves them to the model's R
#'   constructor. An object saved before the slot existed has none.
#' @export
setClass("HestonSLVMCParams",
         slots = c(qmc = "logical", timeStepsPerYear = "numeric",
                   nBins = "numeric", calibrationPaths = "numeric",
                   mandatoryDates = "Date"),
         prototype = list(mandatoryDates = as.Date(character())))
