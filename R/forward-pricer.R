#' Forward-start option under Heston stochastic local volatility
#'
#' Prices a European forward-start option, whose strike is fixed on the reset
#' date at `moneyness` times the spot of that day, by quasi-Monte Carlo
#' simulation of the Heston stochastic local volatility process (Sobol numbers
#' with a Brownian bridge, antithetic pairs, about 51 time steps a year), and
#' finds the Black-Scholes volatility at which QuantLib's analytic forward-start
#' engine gives the same value.
#'
#' The arguments stand in the order of the module's function of the same name,
#' so that a call with all eight by position is the module's own call; all but
#' the dates and the model have defaults. `moneyness`, `resetDate`,
#' `optionType` and `maturityDate` may hold several values (each of length 1
#' or of one common length): one option is priced per element.
#'
#' The Sobol sequence starts afresh on every call, so the same inputs give the
#' same value up to a maturity of about 18.6 years (950 time steps); beyond
#' that QuantLib draws part of the sequence's direction numbers at random on
#' each call. With the default 2048 antithetic pairs, an at-the-money call
#' reset in six months and maturing in a year on the benchmark model of
#' [HestonProcess()] (r = 0.02, q = 0.01) is within 0.015 of its value on
#' 32768 pairs (0.05 volatility points), in about 1.2 s; 1024 pairs halve the
#' time for an error of 0.02.
#'
#' A call that the module's function refuses (an argument of the wrong type,
#' a process of another class, a reset or maturity date before the reference
#' date, an unknown option type) gets the module's error; a reset after the
#' maturity is an error naming both dates; then every argument
#' is checked: a date must be a date (a `Date`, a `POSIXct` or an ISO string
#' such as "2027-06-21"; a number is refused), `moneyness` finite and
#' positive, `nPaths` a whole number, a leverage given as a number positive.
#' A leverage function or rate function that returns a value that is not
#' finite ends the call with an error naming the function and the point.
#'
#' Every time step of every path calls `leverageFct` once and each of the two
#' rate functions of `hestonProcess` twice, so the cost grows with
#' `nPaths` times the maturity in years.
#'
#' @inheritSection hestonSLVOptionPricer Slips the named pricers catch
#' @param referenceDate valuation date (a `Date`, a `POSIXct` or an ISO
#'   string such as "2027-06-21"); times count from it.
#' @param moneyness strike as a fraction of the spot on the reset date (1 at
#'   the money; above 5 it is warned of as a percent or a strike).
#' @param resetDate date on which the strike is fixed, not after the maturity.
#' @param optionType "CALL" or "PUT", in any case.
#' @param maturityDate maturity and payment date.
#' @param nPaths number of antithetic pairs of paths to simulate.
#' @param hestonProcess a [HestonProcess-class] object; its "mixingFactor"
#'   scales the vol of variance, so a calibrated leverage function should come
#'   from a model calibrated with the same factor.
#' @inheritParams hestonSLVOptionPricer
#' @return A data frame of class "optionPrices", one row per option (so that
#'   `res$value` is the value of a single option): the vectorised inputs, then
#'   "value" (the discounted mean payoff) and "impliedVol"
#'   (`NaN` when no volatility reproduces the value, or when the option's
#'   terms are not those of a forward-start option QuantLib accepts: a reset
#'   date before the reference date or not before maturity). Its `print` shows only the inputs that vary from row to row beside
#'   the results. A row with an `NA` input is not priced: its results are `NA`,
#'   and one warning names the rows.
#' @export
#' @examples
#' process <- HestonProcess(r = 0.02, kappa = 1.5, theta = 0.04, sigma = 0.3,
#'                          rho = -0.6, v0 = 0.04)
#' hestonSLVForwardOptionPricer(resetDate = Sys.Date() + 91,
#'                              maturityDate = Sys.Date() + 182, nPaths = 256,
#'                              hestonProcess = process)
#' hestonSLVForwardOptionPricer(Sys.Date(), 1, Sys.Date() + 91, "CALL",
#'                              Sys.Date() + 182, 256, process, function(t, s) 1)
#' hestonSLVForwardOptionPricer(moneyness = c(0.9, 1, 1.1),
#'                              resetDate = Sys.Date() + 91,
#'                              maturityDate = Sys.Date() + 182, nPaths = 256,
#'                              hestonProcess = process)
hestonSLVForwardOptionPricer <- function(referenceDate = Sys.Date(), moneyness = 1,
                                         resetDate, optionType = "CALL", maturityDate,
                                         nPaths = 2048, hestonProcess, leverageFct = 1) {
    priceOptions("hestonSLVForwardOptionPricer", sys.function(), environment())
}
