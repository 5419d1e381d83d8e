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
#' @param hestonProcess a [HestonProcess-class] object; its "mixingFactor"
#'   scales the vol of variance, so a calibrated leverage function should come
#'   from a model calibrated with the same factor.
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

#' Vanilla options under Heston stochastic local volatility
#'
#' Prices European or American options by QuantLib's finite-difference Heston
#' engine with a leverage function, and inverts each price into a
#' Black-Scholes implied volatility. The arguments stand in the order of
#' [hestonSLVOptionPricer_()]; all but the option's strike, maturity and
#' model have defaults.
#'
#' `strike`, `optionType` and `maturityDate` may hold several values (each of
#' length 1 or of one common length): one option is priced per element.
#'
#' Every argument is checked before anything is priced; a slip is an error
#' that names the argument, its value and, for a vectorised argument, the
#' rows. Dates are `Date`s, `POSIXct`s or ISO strings such as "2027-06-21" (a
#' number is refused: a day count and a time in years look alike). The
#' strike must be at or above 0, a leverage given as a number finite and
#' positive, and the grid sizes whole numbers of at least 2 time steps, 20
#' spot and 5 variance points: on fewer, a one-year at-the-money call prices
#' more than 1% away from its price on a grid four times finer
#' (`bench/minimum-grid.R`).
#' A maturity that is not after `referenceDate` gives the expired result (0) with a
#' warning.
#'
#' `tGrid` and `xGrid` left `NULL` (the default) are chosen by each option's
#' maturity: 25 time steps and 100 spot points from 91 days on, 200 spot
#' points under 91 days and 50 time steps under 45 days. On the coarser grids
#' steep index smiles (a Heston model whose Feller condition fails, alone or
#' with a steeper skew, and an SLV model calibrated to its quotes) price
#' out-of-the-money calls below 0 at 14 to 61 days
#' (`bench/short-maturity-grid.R`).
#'
#' The default grid (25 time steps, 100 spot and 50 variance points, no
#' damping, "ModifiedCraigSneyd") prices the at-the-money call of the benchmark
#' model of [HestonProcess()] within 7e-4 of its semi-analytic value at three
#' months and at one year, in well under 0.1 s. Away from the money the error
#' grows to about 2e-2 for strikes of 70 and 80 (deep in-the-money calls); it
#' falls with the spot grid first: `xGrid = 200` brings it to about 6e-3 over
#' strikes 70 to 140 at twice the cost (`bench/vanilla-grid.R` measures it).
#'
#' A model's price below the option's lower bound (its discounted intrinsic
#' value; for an American option also its immediate exercise value), or
#' prices that break convexity across the strikes of one maturity, option
#' type and exercise, are grid errors: one warning names the rows and a finer
#' grid. Such a price has no implied volatility (`NaN`), as has a price of 0.
#'
#' @section Slips the named pricers catch: The pricers with named
#'   arguments take the words of the option's terms ("CALL", "EUROPEAN",
#'   "DOWNOUT", ...) in any case and with spaces around them, and a scheme
#'   name in any case ("douglas"); any other word is an error that lists the
#'   accepted ones (the two functions that share the module's names,
#'   [bsDoubleNoTouchBarrierPricer()] and [hestonSLVForwardOptionPricer()],
#'   give the module's own error for a word or a date the module refuses). A
#'   maturity before a `referenceDate` that lies after today, or a
#'   forward-start reset after the maturity, is an error naming both dates. An
#'   argument that is not vectorised and holds several values is an error
#'   naming it. A [HestonProcess-class] object changed by slot assignment
#'   into one that is not valid (`process@v0 <- 0`) is refused with the
#'   validity message, which names the slot. A leverage given as a number
#'   must lie in (0, 5]. A rate above 1 in absolute value (a percent given
#'   for a fraction) in [HestonProcess()] or [zeroRateCurve()], and a
#'   forward-start `moneyness` above 5 (a percent or a strike given for a
#'   ratio), are warned of.
#'
#' @inheritParams hestonSLVOptionPricer_
#' @param referenceDate valuation date (a `Date`, a `POSIXct` or an ISO
#'   string such as "2027-06-21"); times count from it.
#' @param maturityDate maturity dates (not before a future `referenceDate`).
#' @param fdmScheme finite-difference scheme: "Douglas", "CraigSneyd",
#'   "ModifiedCraigSneyd", "Hundsdorfer", "ModifiedHundsdorfer",
#'   "ImplicitEuler" or "ExplicitEuler", in any case.
#' @param leverageFct leverage of the SLV model: an R function of
#'   (time, spot), a single number in (0, 5] (1 is the pure Heston model) or
#'   a calibrated model with a `leverageFunction` method (see
#'   [asLeverageFunction()]).
#' @return A data frame of class "optionPrices", one row per option (so that
#'   `res$value` is the value of a single option): the vectorised inputs, then
#'   "value", "delta", "gamma", "theta" (per year) and
#'   "impliedVol" (`NaN` when no volatility reproduces the value). Its `print` shows only the inputs that vary from row to row beside
#'   the results. A row with an `NA` input is not priced: its results are `NA`,
#'   and one warning names the rows.
#' @export
#' @examples
#' process <- HestonProcess(r = 0.02)
#' maturity <- Sys.Date() + 365
#' hestonSLVOptionPricer(strike = 100, maturityDate = maturity,
#'                       hestonProcess = process)
#' hestonSLVOptionPricer(strike = c(90, 100, 110), maturityDate = maturity,
#'                       hestonProcess = process, optionType = "PUT")
hestonSLVOptionPricer <- function(referenceDate = Sys.Date(), strike, optionType = "CALL",
                                  exerciseType = "EUROPEAN", maturityDate, hestonProcess,
                                  leverageFct = 1, tGrid = NULL, xGrid = NULL, vGrid = 50,
                                  dampingSteps = 0, fdmScheme = "ModifiedCraigSneyd") {
    priceOptions("hestonSLVOptionPricer", sys.function(), environment())
}

#' Double-barrier option under Black-Scholes
#'
#' Prices European double-barrier options (the double no-touch is a
#' "KNOCKOUT" with a "CASHORNOTHING" payoff, which pays 1) with QuantLib's
#' analytic double-barrier engines, from a constant spot, flat rates and a
#' constant volatility.
#'
#' The arguments stand in the order of the module's function of the same name,
#' so that a call with all thirteen by position is the module's own call.
#' `barrierLo`, `barrierHi`, `strike` and `maturityDate` may hold several
#' values (each of length 1 or of one common length): one option is priced per
#' element.
#'
#' A call that the module's function refuses (an unknown word, an argument of
#' the wrong type) gets the module's error; then every argument is checked: a
#' date must be a date (a `Date`, a `POSIXct` or an ISO string such as
#' "2027-06-21"; a number is refused), the barriers and the spot finite and
#' positive with `barrierLo < barrierHi` (and, for a knock-out, the spot
#' between them), the strike and the rebate at or above 0, the volatility
#' finite and positive (above 5 it looks like a percent: a warning), the
#' rates finite (above 1 in absolute value: a warning).
#'
#' @inheritSection hestonSLVOptionPricer Slips the named pricers catch
#' @param referenceDate valuation date (a `Date`, a `POSIXct` or an ISO
#'   string such as "2027-06-21").
#' @param barrierLo,barrierHi lower and upper barriers.
#' @param rebate rebate.
#' @param barrierType "KNOCKIN", "KNOCKOUT", "KIKO" or "KOKI", in any case.
#' @param strike strike of the payoff.
#' @param optionType "CALL" or "PUT", in any case.
#' @param payoffType "PLAINVANILLA", "CASHORNOTHING" or "ASSETORNOTHING", in any
#'   case.
#' @param maturityDate maturity dates.
#' @param spot spot level.
#' @param dividendYield,riskFreeRate flat continuously compounded rates.
#' @param volatility constant volatility.
#' @return A data frame of class "optionPrices", one row per option (so that
#'   `res$value` is the value of a single option): the vectorised inputs, then
#'   "value". Its `print` shows only the inputs that vary from row to row beside
#'   the results. A row with an `NA` input is not priced: its results are `NA`,
#'   and one warning names the rows.
#' @export
#' @examples
#' today <- Sys.Date()
#' bsDoubleNoTouchBarrierPricer(today, 80, 120, 0, "KNOCKOUT", 100, "CALL",
#'                              "CASHORNOTHING", today + 91, 100, 0.02,
#'                              0.05, 0.2)
#' bsDoubleNoTouchBarrierPricer(barrierLo = c(70, 80, 90), barrierHi = 120,
#'                              maturityDate = today + 91, spot = 100,
#'                              volatility = 0.2)
bsDoubleNoTouchBarrierPricer <- function(referenceDate = Sys.Date(), barrierLo,
                                         barrierHi, rebate = 0,
                                         barrierType = "KNOCKOUT", strike = spot,
                                         optionType = "CALL",
                                         payoffType = "CASHORNOTHING", maturityDate,
                                         spot, dividendYield = 0, riskFreeRate = 0,
                                         volatility) {
    priceOptions("bsDoubleNoTouchBarrierPricer", sys.function(), environment())
}
