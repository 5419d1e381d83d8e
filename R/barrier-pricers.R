#' Barrier option under Heston stochastic local volatility
#'
#' Prices a European single-barrier option with a rebate on a call or put by
#' QuantLib's finite-difference Heston engines with a leverage function, and
#' inverts the price into the lowest Black-Scholes volatility that reproduces
#' it.
#'
#' A knock-out is solved directly. A knock-in is priced as vanilla + rebate -
#' knock-out, each leg under the same leverage function (the vanilla leg on
#' the full grid, the rebate leg on a grid of `max(20, xGrid / 4)` by
#' `max(10, vGrid / 4)` points). A knock-out's rebate is paid when the barrier
#' is hit, a knock-in's at maturity if the barrier was never hit.
#'
#' The implied volatility is searched in brackets of width 0.01 from 1e-4 up to
#' about 2.0001, lowest first, since a barrier price need not be monotonic in
#' the volatility; it is `NaN` when no bracket holds a root or the option has
#' expired.
#'
#' All arguments are required and are used in the order given.
#'
#' @inheritParams hestonSLVOptionPricer_
#' @param barrier barrier level.
#' @param rebate rebate.
#' @param barrierType "DOWNIN", "UPIN", "DOWNOUT" or "UPOUT", in any case.
#' @param strike strike of the call or put.
#' @param maturityDate maturity date (European exercise).
#' @return A list with "value", "delta", "gamma", "theta" (per year) and
#'   "impliedVol" (`NaN` when no volatility reproduces the value).
#' @seealso [hestonSLVOptionPricer_()] for the vanilla option on the same grid.
#' @export
#' @examples
#' process <- new("HestonProcess", r = function(t) 0.02, q = function(t) 0,
#'                spot = 100, kappa = 1.5, theta = 0.04, sigma = 0.3,
#'                rho = -0.6, v0 = 0.04)
#' hestonSLVBarrierPricer_(Sys.Date(), 90, 0, "DOWNOUT", 100, "CALL",
#'                         Sys.Date() + 365, process, function(t, s) 1,
#'                         50, 50, 25, 0, "Douglas")
hestonSLVBarrierPricer_ <- function(referenceDate, barrier, rebate, barrierType, strike,
                                    optionType, maturityDate, hestonProcess, leverageFct,
                                    tGrid, xGrid, vGrid, dampingSteps, fdmScheme) {
    callModuleFunction("hestonSLVBarrierPricer_", sys.function(), environment())
}

#' Double no-touch and other double-barrier options under Heston stochastic
#' local volatility
#'
#' Prices a European double-barrier option by QuantLib's finite-difference
#' Heston double-barrier engine with a leverage function. The engine prices
#' knock-outs only: the other kinds end in the error "only Knock-Out double
#' barrier options are supported".
#'
#' The engine pays the payoff at maturity where no barrier was touched: a
#' "CASHORNOTHING" "CALL" pays 1 only if the spot ends above the strike. The
#' double no-touch, which pays 1 whenever neither barrier was touched, is
#' therefore a "KNOCKOUT" cash-or-nothing call struck at or below `barrierLo`
#' (0 serves). [bsDoubleNoTouchBarrierPricer()] prices cash-or-nothing
#' payoffs with QuantLib's binary engine, which pays the double no-touch
#' whatever the strike and option type.
#'
#' The schemes "Hundsdorfer" and "ModifiedCraigSneyd" are stable here;
#' "Douglas" and "CraigSneyd" can blow up between two barriers.
#'
#' All arguments are required and are used in the order given.
#'
#' @inheritParams hestonSLVOptionPricer_
#' @inheritParams bsDoubleNoTouchBarrierPricer
#' @param maturityDate maturity date (European exercise).
#' @return A list with the single entry "value".
#' @seealso [bsDoubleNoTouchBarrierPricer()] for the same option under
#'   Black-Scholes.
#' @export
#' @examples
#' process <- new("HestonProcess", r = function(t) 0.02, q = function(t) 0,
#'                spot = 100, kappa = 1.5, theta = 0.04, sigma = 0.3,
#'                rho = -0.6, v0 = 0.04)
#' hestonSLVDoubleNoTouchBarrierPricer_(Sys.Date(), 80, 120, 0, "KNOCKOUT", 0,
#'                                      "CALL", "CASHORNOTHING", Sys.Date() + 182,
#'                                      process, function(t, s) 1, 50, 50, 25, 0,
#'                                      "Hundsdorfer")
hestonSLVDoubleNoTouchBarrierPricer_ <- function(referenceDate, barrierLo, barrierHi,
                                                 rebate, barrierType, strike, optionType,
                                                 payoffType, maturityDate, hestonProcess,
                                                 leverageFct, tGrid, xGrid, vGrid,
                                                 dampingSteps, fdmScheme) {
    callModuleFunction("hestonSLVDoubleNoTouchBarrierPricer_", sys.function(),
                       environment())
}
