#' Skarvel: Heston stochastic local volatility models on QuantLib
#'
#' Skarvel prices options under the Heston stochastic local volatility (SLV)
#' model. Rate curves, dividend yields, local volatility and leverage
#' functions are plain R functions; the numerical work (finite differences,
#' Monte Carlo, calibration, root finding) is done by QuantLib.
#'
#' The road from market quotes to an exotic price: [localVolFromImpliedVols()]
#' turns implied volatility quotes into a local volatility; [HestonProcess()]
#' and [HestonSLVFDMModel()] (or [HestonSLVMCModel()]) calibrate the leverage
#' to it; the pricers [hestonSLVOptionPricer()], [hestonSLVBarrierPricer()],
#' [hestonSLVDoubleNoTouchBarrierPricer()] and [hestonSLVForwardOptionPricer()]
#' take the calibrated model as their leverage, with named arguments,
#' defaults and vectors of strikes, maturities or barriers;
#' [plotLeverage()] and [plotLocalVol()] draw the surfaces. The vignette
#' walks that road: `vignette("skarvel", package = "Skarvel")`.
#'
#' The package's compiled core is the Rcpp module `HestonSLVModule`
#' ([skarvelModule()]). Its functions are also reached through R functions of
#' the same names with fixed arguments taken by position, such as
#' [hestonSLVOptionPricer_()].
#'
#' Times are year fractions from the reference date under the Actual/365
#' (Fixed) day count ([yearFraction()]). Dates are `Date`s, `POSIXct`s or
#' ISO strings such as "2027-06-21"; the named functions refuse numbers,
#' since a day count and a time in years look alike (only the module's own
#' functions, such as [hestonSLVOptionPricer_()], read a number as a day
#' count since 1970-01-01).
#'
#' The named pricers, [priceBook()] and [repricingReport()] value on their
#' `referenceDate`, past dates included: an option is expired (worth 0) only
#' when it matures on or before that date, and a forward-start reset lies in
#' the past only before it. They set QuantLib's global evaluation date to the
#' reference date for the duration of the call and then put back exactly what
#' it was. The module's own functions ([hestonSLVOptionPricer_()] and the
#' others reached by position) leave QuantLib's evaluation date alone, so that
#' there an option maturing on or before the machine's date is expired.
#'
#' Slips are caught before anything is priced: a bad argument is an error
#' naming it; dates in an impossible order are an error naming both; values
#' that look like percents or day counts are warned of; quotes with
#' arbitrage are refused (see [localVolFromImpliedVols()]); a book or a
#' repricing that fails on one row says why in that row ([priceBook()],
#' [repricingReport()]).
#'
#' @keywords internal
#' @useDynLib Skarvel
#' @import methods
#' @importFrom Rcpp Module
"_PACKAGE"
