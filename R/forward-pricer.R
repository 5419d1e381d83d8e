#' Forward-start option under Heston stochastic local volatility
#'
#' Prices a European forward-start option, whose strike is fixed on the reset
#' date at `moneyness` times the spot of that day, by quasi-Monte Carlo
#' simulation of the Heston stochastic local volatility process (Sobol numbers
#' with a Brownian bridge, antithetic pairs, about 51 time steps a year), and
#' finds the Black-Scholes volatility at which QuantLib's analytic forward-start
#' engine gives the same value.
#'
#' All arguments are required and are used in the order given. The Sobol
#' sequence starts afresh on every call, so the same inputs give the same value
#' up to a maturity of about 18.6 years (950 time steps); beyond that QuantLib
#' draws part of the sequence's direction numbers at random on each call.
#'
#' Every time step of every path calls `leverageFct` once and each of the two
#' rate functions of `hestonProcess` twice, so the cost grows with
#' `nPaths` times the maturity in years.
#'
#' @param referenceDate valuation date (a `Date`); times count from it.
#' @param moneyness strike as a fraction of the spot on the reset date.
#' @param resetDate date on which the strike is fixed.
#' @param optionType "CALL" or "PUT", in any case.
#' @param maturityDate maturity and payment date.
#' @param nPaths number of antithetic pairs of paths to simulate.
#' @param hestonProcess a [HestonProcess-class] object; its "mixingFactor"
#'   scales the vol of variance, so a calibrated leverage function should come
#'   from a model calibrated with the same factor.
#' @param leverageFct leverage function of (time, spot).
#' @return A list with "value" (the discounted mean payoff) and "impliedVol"
#'   (`NaN` when no volatility reproduces the value, or when the option's
#'   terms are not those of a forward-start option QuantLib accepts: a reset
#'   date before today or not before maturity, a moneyness not above 0).
#' @export
#' @examples
#' process <- new("HestonProcess", r = function(t) 0.02, q = function(t) 0,
#'                spot = 100, kappa = 1.5, theta = 0.04, sigma = 0.3,
#'                rho = -0.6, v0 = 0.04)
#' hestonSLVForwardOptionPricer(Sys.Date(), 1, Sys.Date() + 91, "CALL",
#'                              Sys.Date() + 182, 200, process,
#'                              function(t, s) 1)
hestonSLVForwardOptionPricer <- function(referenceDate, moneyness, resetDate,
                                         optionType, maturityDate, nPaths,
                                         hestonProcess, leverageFct) {
    callModuleFunction("hestonSLVForwardOptionPricer", sys.function(), environment())
}
