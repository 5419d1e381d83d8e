#' Vanilla option under Heston stochastic local volatility
#'
#' Prices a European or American option by QuantLib's finite-difference
#' Heston engine with a leverage function, and inverts the price into a
#' Black-Scholes implied volatility.
#'
#' All arguments are required and are used in the order given.
#'
#' @param referenceDate valuation date (a `Date`); times count from it.
#' @param strike strike of the option.
#' @param optionType "CALL" or "PUT", in any case.
#' @param exerciseType "EUROPEAN" or "AMERICAN", in any case.
#' @param maturityDate maturity date.
#' @param hestonProcess a [HestonProcess-class] object.
#' @param leverageFct leverage function of (time, spot).
#' @param tGrid,xGrid,vGrid time steps, spot and variance grid points.
#' @param dampingSteps implicit damping steps (0 for none).
#' @param fdmScheme finite-difference scheme: "Douglas", "CraigSneyd",
#'   "ModifiedCraigSneyd", "Hundsdorfer", "ModifiedHundsdorfer",
#'   "ImplicitEuler" or "ExplicitEuler" (exactly as written).
#' @return A list with "value", "delta", "gamma", "theta" (per year) and
#'   "impliedVol" (`NaN` when no volatility reproduces the value).
#' @export
#' @examples
#' process <- new("HestonProcess", r = function(t) 0.02, q = function(t) 0,
#'                spot = 100, kappa = 1.5, theta = 0.04, sigma = 0.3,
#'                rho = -0.6, v0 = 0.04)
#' hestonSLVOptionPricer_(Sys.Date(), 100, "CALL", "EUROPEAN", Sys.Date() + 365,
#'                        process, function(t, s) 1, 50, 50, 25, 0, "Douglas")
hestonSLVOptionPricer_ <- function(referenceDate, strike, optionType, exerciseType,
                                   maturityDate, hestonProcess, leverageFct, tGrid,
                                   xGrid, vGrid, dampingSteps, fdmScheme) {
    callModuleFunction("hestonSLVOptionPricer_", sys.function(), environment())
}

#' Double-barrier option under Black-Scholes
#'
#' Prices a European double-barrier option (the double no-touch is a
#' "KNOCKOUT" with a "CASHORNOTHING" payoff, which pays 1) with QuantLib's
#' analytic double-barrier engines, from a constant spot, flat rates and a
#' constant volatility.
#'
#' @param referenceDate valuation date.
#' @param barrierLo,barrierHi lower and upper barriers.
#' @param rebate rebate.
#' @param barrierType "KNOCKIN", "KNOCKOUT", "KIKO" or "KOKI", in any case.
#' @param strike strike of the payoff.
#' @param optionType "CALL" or "PUT", in any case.
#' @param payoffType "PLAINVANILLA", "CASHORNOTHING" or "ASSETORNOTHING".
#' @param maturityDate maturity date.
#' @param spot spot level.
#' @param dividendYield,riskFreeRate flat continuously compounded rates.
#' @param volatility constant volatility.
#' @return A list with the single entry "value".
#' @export
#' @examples
#' bsDoubleNoTouchBarrierPricer(Sys.Date(), 80, 120, 0, "KNOCKOUT", 100, "CALL",
#'                              "CASHORNOTHING", Sys.Date() + 91, 100, 0.02,
#'                              0.05, 0.2)
bsDoubleNoTouchBarrierPricer <- function(referenceDate, barrierLo, barrierHi, rebate,
                                         barrierType, strike, optionType, payoffType,
                                         maturityDate, spot, dividendYield,
                                         riskFreeRate, volatility) {
    callModuleFunction("bsDoubleNoTouchBarrierPricer", sys.function(), environment())
}
