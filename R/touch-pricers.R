#' One-touch and no-touch options under Heston stochastic local volatility
#'
#' Prices one-touch and no-touch options on one barrier by QuantLib's
#' finite-difference Heston barrier engine with a leverage function, with
#' their delta, gamma and Black-Scholes implied volatility.
#'
#' A barrier below the spot is touched from above, one above the spot from
#' below. A one-touch pays when the spot touches the barrier before maturity:
#' cash 1 ("CASHORNOTHING") or the asset ("ASSETORNOTHING"), either at the
#' touch ("ATHIT"; the asset is then worth the barrier) or at maturity
#' ("ATEXPIRY"). A no-touch pays cash 1 or the asset at maturity if the spot
#' never touched the barrier; it has no payment at the touch.
#'
#' How each is solved: a no-touch is a knock-out whose payoff pays at every
#' spot; a one-touch paid at the touch is a knock-out that pays only its
#' rebate (1, or the barrier for the asset); a one-touch paid at maturity is
#' the claim paid at maturity (the discount factor, or the spot discounted at
#' the dividend yield) less the no-touch, and so has the no-touch's grid
#' error with the opposite sign. Delta and gamma are the engine's.
#'
#' The implied volatility is the lowest constant volatility at which
#' QuantLib's Black-Scholes engines give the value (the analytic binary
#' barrier engine at maturity, the American digital engine at the touch),
#' searched in brackets of width 0.01 from 1e-4 up to about 2.0001 as for
#' [hestonSLVBarrierPricer()]; it is `NaN` where no volatility reproduces the
#' value (a value of 0 included).
#'
#' `barrier`, `touchType`, `payoffType`, `payment` and `maturityDate` may hold
#' several values (each of length 1 or of one common length): one option is
#' priced per element. Every argument is checked before anything is priced;
#' a slip is an error that names the argument, its value and, for a
#' vectorised argument, the rows. The barrier must be finite, positive and
#' not at the spot (the option would be touched at the start). The grid
#' sizes must be whole numbers of at least 20 time steps, 20 spot and 13
#' variance points: on fewer, a one-year one-touch (barrier 90, paid at
#' maturity) prices more than 1% away from its price on a grid four times
#' finer (`bench/minimum-grid.R`). A maturity that is not after today gives
#' the expired result (0) with a warning.
#'
#' On the default grid (100 time steps, 100 spot and 50 variance points, no
#' damping, "ModifiedCraigSneyd") one-year cash touches at 90 or 110 on a
#' Black-Scholes market (leverage 1, vol of variance near 0) are within 1e-3
#' of QuantLib's analytic values, asset touches within 0.3% of theirs, in
#' about 0.1 s each. The error is first order in the time step: 400 steps
#' bring it to 3e-4 (`bench/touch-grid.R`).
#'
#' @inheritParams hestonSLVBarrierPricer
#' @param barrier barrier level, below or above the spot.
#' @param touchType "ONETOUCH" or "NOTOUCH", in any case.
#' @param payoffType "CASHORNOTHING" (pays 1) or "ASSETORNOTHING" (pays the
#'   asset), in any case.
#' @param payment "ATHIT" (at the touch; one-touch only) or "ATEXPIRY", in any
#'   case.
#' @param maturityDate maturity date: the end of the barrier's watch and the
#'   payment date of a payment at maturity.
#' @return A data frame of class "optionPrices", one row per option: the
#'   vectorised inputs, then "value", "delta", "gamma" and "impliedVol" (`NaN`
#'   when no volatility reproduces the value). A row with an `NA` input is not
#'   priced: its results are `NA`, and one warning names the rows.
#' @seealso [hestonSLVDoubleTouchPricer()] for two barriers,
#'   [hestonSLVBarrierPricer()] for barrier options on calls and puts.
#' @export
#' @examples
#' process <- HestonProcess(r = 0.02, q = 0.01)
#' hestonSLVTouchPricer(barrier = c(90, 110), maturityDate = Sys.Date() + 182,
#'                      hestonProcess = process, tGrid = 50)
#' hestonSLVTouchPricer(barrier = 90, touchType = c("ONETOUCH", "NOTOUCH"),
#'                      payment = "ATEXPIRY", maturityDate = Sys.Date() + 182,
#'                      hestonProcess = process, tGrid = 50)
hestonSLVTouchPricer <- function(referenceDate = Sys.Date(), barrier, touchType = "ONETOUCH",
                                 payoffType = "CASHORNOTHING", payment = "ATEXPIRY",
                                 maturityDate, hestonProcess, leverageFct = 1, tGrid = 100,
                                 xGrid = 100, vGrid = 50, dampingSteps = 0,
                                 fdmScheme = "ModifiedCraigSneyd") {
    priceOptions("hestonSLVTouchPricer", sys.function(), environment())
}

#' Double one-touch and double no-touch options under Heston stochastic local
#' volatility
#'
#' Prices cash touches of two barriers around the spot by QuantLib's
#' finite-difference Heston double-barrier engine with a leverage function,
#' with their delta, gamma and Black-Scholes implied volatility.
#'
#' A double one-touch pays 1 when the spot touches either barrier before
#' maturity, at the touch ("ATHIT") or at maturity ("ATEXPIRY"); a double
#' no-touch pays 1 at maturity if the spot touched neither. The double
#' no-touch is a double knock-out whose payoff pays at every spot; the double
#' one-touch paid at the touch is a double knock-out that pays only its rebate
#' of 1; paid at maturity, it is the discount factor less the double no-touch.
#'
#' The implied volatility is the lowest constant volatility at which
#' QuantLib's analytic double-barrier binary engine gives the value, searched
#' as for [hestonSLVTouchPricer()]; QuantLib has no Black-Scholes engine for a
#' double one-touch paid at the touch, whose implied volatility is `NaN`.
#'
#' `barrierLo`, `barrierHi`, `touchType`, `payment` and `maturityDate` may
#' hold several values (each of length 1 or of one common length). Every
#' argument is checked before anything is priced: the barriers must be finite
#' and positive with the spot strictly between them, and the grid sizes whole
#' numbers of at least 41 time steps, 25 spot and 14 variance points: on
#' fewer, a one-year double one-touch (barriers 80 and 120, paid at maturity)
#' prices more than 1% away from its price on a grid four times finer
#' (`bench/minimum-grid.R`). The schemes
#' "Hundsdorfer" (the default) and "ModifiedCraigSneyd" are stable between two
#' barriers; "Douglas" and "CraigSneyd" can blow up. On the default grid a
#' one-year double no-touch (barriers 80 and 120) on a Black-Scholes market is
#' within 2.2e-3 of QuantLib's analytic value; the error is first order in the
#' time step (5.6e-4 on 400 steps, `bench/touch-grid.R`).
#'
#' @inheritParams hestonSLVTouchPricer
#' @inheritParams hestonSLVDoubleNoTouchBarrierPricer
#' @param payment "ATHIT" (at the touch; double one-touch only) or "ATEXPIRY",
#'   in any case.
#' @return A data frame of class "optionPrices", one row per option: the
#'   vectorised inputs, then "value", "delta", "gamma" and "impliedVol".
#' @seealso [hestonSLVDoubleNoTouchBarrierPricer()] for other double-barrier
#'   payoffs, [bsDoubleNoTouchBarrierPricer()] under Black-Scholes.
#' @export
#' @examples
#' process <- HestonProcess(r = 0.02, q = 0.01)
#' hestonSLVDoubleTouchPricer(barrierLo = 85, barrierHi = 115,
#'                            touchType = c("ONETOUCH", "NOTOUCH"),
#'                            maturityDate = Sys.Date() + 182,
#'                            hestonProcess = process, tGrid = 50)
hestonSLVDoubleTouchPricer <- function(referenceDate = Sys.Date(), barrierLo, barrierHi,
                                       touchType = "ONETOUCH", payment = "ATEXPIRY",
                                       maturityDate, hestonProcess, leverageFct = 1,
                                       tGrid = 100, xGrid = 100, vGrid = 50, dampingSteps = 0,
                                       fdmScheme = "Hundsdorfer") {
    priceOptions("hestonSLVDoubleTouchPricer", sys.function(), environment())
}
