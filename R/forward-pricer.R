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
#' With `threads` above 1 the antithetic pairs are simulated in blocks of 256
#' on that many threads, and the value is the same, to the last bit, as on
#' one thread: each block draws its own part of the Sobol sequence and the
#' pairs are summed in their order. Threads are used only when the rates and
#' the leverage are data the package reads natively (numbers, [zeroRateCurve()]
#' tables, [leverageTable()], a calibrated model, a [HestonLocalVolSurface()]);
#' with an R function of your own among them the simulation runs on R's
#' thread alone, since R can be called from no other.
#'
#' "standardError" is the standard error of "value", with the antithetic pair
#' as the unit of sampling: the standard deviation of the pairs' discounted
#' payoffs over the square root of `nPaths`. It falls as one over the square
#' root of the number of pairs, so about `nPaths * (standardError / e)^2`
#' pairs give an error `e`: with kappa 1.5, theta 0.04, sigma 0.4, rho -0.7,
#' v0 0.04, r 0.02 and q 0.01, an at-the-money call reset in six months and
#' maturing in a year (value about 4.9) has a standard error of about 0.013
#' on 65,536 pairs and 0.0033 on 2^20 (`bench/forward-threads.R`). With
#' Sobol numbers the actual error is usually smaller than this estimate,
#' which treats the pairs as independent draws.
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
#' @param threads number of threads to simulate on (a whole number from 1 to
#'   1024); by default the option "Skarvel.threads", or 1.
#' @inheritParams hestonSLVOptionPricer
#' @return A data frame of class "optionPrices", one row per option (so that
#'   `res$value` is the value of a single option): the vectorised inputs, then
#'   "value" (the discounted mean payoff), "impliedVol"
#'   (`NaN` when no volatility reproduces the value, or when the option's
#'   terms are not those of a forward-start option QuantLib accepts: a reset
#'   date before the reference date or not before maturity) and
#'   "standardError" (`NaN` for a single pair). Its `print` shows only the inputs that vary from row to row beside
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
                                         nPaths = 2048, hestonProcess, leverageFct = 1,
                                         threads = getOption("Skarvel.threads", 1)) {
    priceOptions("hestonSLVForwardOptionPricer", sys.function(), environment())
}

# More threads than this are refused: each is a system thread of its own.
maxThreads <- 1024
