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
#' Heston double-barrier engine with a leverage function. The engine solves
#' knock-outs only. A "KNOCKIN" is priced by parity: the option without
#' barriers (QuantLib's finite-difference Heston engine on the same grid, with
#' the same leverage) less the knock-out, plus the rebate (paid at maturity if
#' neither barrier was touched) times the double no-touch; a spot outside the
#' barriers has knocked in at the start. "KIKO" and "KOKI" end in QuantLib's
#' error "only Knock-Out double barrier options are supported".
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

#' Barrier options under Heston stochastic local volatility
#'
#' Prices European single-barrier options with a rebate by QuantLib's
#' finite-difference Heston engines with a leverage function, as
#' [hestonSLVBarrierPricer_()] does, with named arguments and defaults. The
#' arguments stand in the order of [hestonSLVBarrierPricer_()], so that a call
#' with all fourteen by position is the module's own call.
#'
#' `barrier`, `rebate`, `barrierType`, `strike`, `optionType` and
#' `maturityDate` may hold several values (each of length 1 or of one common
#' length): one option is priced per element.
#'
#' Every argument is checked before anything is priced; a slip is an error
#' that names the argument, its value and, for a vectorised argument, the
#' rows. Dates are `Date`s, `POSIXct`s or ISO strings such as "2027-06-21" (a
#' number is refused: a day count and a time in years look alike). The
#' barrier must be finite and positive, the strike and the rebate at or
#' above 0, a leverage given as a number finite and positive, and the grid
#' sizes whole numbers of at least 3 time steps, 17 spot and 9 variance
#' points: on fewer, a one-year down-and-out call (barrier 90) prices more
#' than 1% away from its price on a grid four times finer
#' (`bench/minimum-grid.R`). A down barrier at or above the spot, or an up
#' barrier at or below it, is refused: the option is knocked out (or in) at
#' the start.
#' A maturity that is not after `referenceDate` gives the expired result (0) with a
#' warning.
#'
#' The default grid (100 time steps, 100 spot and 50 variance points, no
#' damping, "ModifiedCraigSneyd") prices a one-year down-and-out call (strike
#' 100, barrier 90) of the benchmark model of [HestonProcess()] with r = 0.02,
#' q = 0.01 within 5e-4 of its value on a 400 x 400 x 100 grid, and a 90-day
#' up-and-out call (barrier 110) within 2e-3, in about 0.1 s. The barrier
#' needs more time steps than the vanilla option: on 25 steps the up-and-out
#' call is 2e-2 too high.
#'
#' @inheritSection hestonSLVOptionPricer Slips the named pricers catch
#' @inheritParams hestonSLVOptionPricer
#' @inheritParams hestonSLVBarrierPricer_
#' @return A data frame of class "optionPrices", one row per option (so that
#'   `res$value` is the value of a single option): the vectorised inputs, then
#'   "value", "delta", "gamma", "theta" (per year) and
#'   "impliedVol" (`NaN` when no volatility reproduces the value). Its `print` shows only the inputs that vary from row to row beside
#'   the results. A row with an `NA` input is not priced: its results are `NA`,
#'   and one warning names the rows.
#' @seealso [hestonSLVOptionPricer()] for vanilla options,
#'   [hestonSLVDoubleNoTouchBarrierPricer()] for double barriers.
#' @export
#' @examples
#' process <- HestonProcess(r = 0.02, q = 0.01)
#' maturity <- Sys.Date() + 365
#' hestonSLVBarrierPricer(barrier = 90, barrierType = "DOWNOUT", strike = 100,
#'                        maturityDate = maturity, hestonProcess = process)
#' hestonSLVBarrierPricer(barrier = c(80, 85, 90), barrierType = "DOWNOUT",
#'                        strike = 100, maturityDate = maturity,
#'                        hestonProcess = process, tGrid = 50)
hestonSLVBarrierPricer <- function(referenceDate = Sys.Date(), barrier, rebate = 0,
                                   barrierType, strike, optionType = "CALL", maturityDate,
                                   hestonProcess, leverageFct = 1, tGrid = 100,
                                   xGrid = 100, vGrid = 50, dampingSteps = 0,
                                   fdmScheme = "ModifiedCraigSneyd") {
    priceOptions("hestonSLVBarrierPricer", sys.function(), environment())
}

#' Double no-touch and other double-barrier options under Heston stochastic
#' local volatility
#'
#' Prices European double knock-out and knock-in options by QuantLib's
#' finite-difference Heston engines with a leverage function, as
#' [hestonSLVDoubleNoTouchBarrierPricer_()] does, with named arguments and
#' defaults. The arguments stand in the order of
#' [hestonSLVDoubleNoTouchBarrierPricer_()], so that a call with all sixteen
#' by position is the module's own call.
#'
#' The defaults price the double no-touch: the engine pays the payoff at
#' maturity where no barrier was touched, so a "KNOCKOUT" "CASHORNOTHING"
#' "CALL" struck at 0 pays 1 whenever the spot stayed between the barriers.
#' The same option as a "KNOCKIN" is the double one-touch paid at maturity,
#' priced as the option without barriers less the knock-out (see
#' [hestonSLVDoubleNoTouchBarrierPricer_()]); [hestonSLVDoubleTouchPricer()]
#' prices both touches with their delta, gamma and implied volatility.
#' `barrierLo`, `barrierHi`, `rebate`, `strike` and `maturityDate` may hold
#' several values (each of length 1 or of one common length): one option is
#' priced per element.
#'
#' Every argument is checked before anything is priced; a slip is an error
#' that names the argument, its value and, for a vectorised argument, the
#' rows. Dates are `Date`s, `POSIXct`s or ISO strings such as "2027-06-21" (a
#' number is refused: a day count and a time in years look alike). The
#' barriers must be finite and positive with `barrierLo < barrierHi` (and,
#' for a knock-out, the spot between them), the strike and the rebate at or
#' above 0, a leverage given as a number finite and positive, and the grid
#' sizes whole numbers of at least 20 time steps, 17 spot and 10 variance
#' points: on fewer, a one-year double no-touch (barriers 80 and 120) prices
#' more than 1% away from its price on a grid four times finer
#' (`bench/minimum-grid.R`).
#' A maturity that is not after `referenceDate` gives the expired result (0) with a
#' warning.
#'
#' The default grid (100 time steps, 100 spot and 50 variance points, no
#' damping, "Hundsdorfer", which is stable between two barriers where
#' "Douglas" and "CraigSneyd" can blow up) prices the double no-touch of the
#' benchmark model of [HestonProcess()] with r = 0.02, q = 0.01 within 1e-3 of
#' its value on a 400 x 400 x 100 grid, for barriers 80 / 120 over one year
#' and 90 / 110 over 90 days, in under 0.1 s; on 25 time steps the error is
#' 6e-3.
#'
#' @inheritSection hestonSLVOptionPricer Slips the named pricers catch
#' @inheritParams hestonSLVOptionPricer
#' @inheritParams hestonSLVDoubleNoTouchBarrierPricer_
#' @return A data frame of class "optionPrices", one row per option (so that
#'   `res$value` is the value of a single option): the vectorised inputs, then
#'   "value". Its `print` shows only the inputs that vary from row to row beside
#'   the results. A row with an `NA` input is not priced: its results are `NA`,
#'   and one warning names the rows.
#' @seealso [bsDoubleNoTouchBarrierPricer()] for the same option under
#'   Black-Scholes.
#' @export
#' @examples
#' process <- HestonProcess(r = 0.02, q = 0.01)
#' hestonSLVDoubleNoTouchBarrierPricer(barrierLo = 80, barrierHi = 120,
#'                                     maturityDate = Sys.Date() + 365,
#'                                     hestonProcess = process)
#' hestonSLVDoubleNoTouchBarrierPricer(barrierLo = c(80, 90), barrierHi = c(120, 110),
#'                                     maturityDate = Sys.Date() + 91,
#'                                     hestonProcess = process, tGrid = 50)
hestonSLVDoubleNoTouchBarrierPricer <- function(referenceDate = Sys.Date(), barrierLo,
                                                barrierHi, rebate = 0,
                                                barrierType = "KNOCKOUT", strike = 0,
                                                optionType = "CALL",
                                                payoffType = "CASHORNOTHING",
                                                maturityDate, hestonProcess,
                                                leverageFct = 1, tGrid = 100, xGrid = 100,
                                                vGrid = 50, dampingSteps = 0,
                                                fdmScheme = "Hundsdorfer") {
    priceOptions("hestonSLVDoubleNoTouchBarrierPricer", sys.function(), environment())
}
