#' Skarvel: Heston stochastic local volatility models on QuantLib
#'
#' Skarvel prices options under the Heston stochastic local volatility (SLV)
#' model. Rate curves, dividend yields, local volatility and leverage
#' functions are plain R functions; the numerical work (finite differences,
#' Monte Carlo, calibration, root finding) is done by QuantLib.
#'
#' The package's compiled core is the Rcpp module `HestonSLVModule`
#' ([skarvelModule()]). Its functions are reached through R functions of the
#' same names with fixed arguments, such as [hestonSLVOptionPricer_()] and
#' [bsDoubleNoTouchBarrierPricer()].
#'
#' Times are year fractions from the reference date under the Actual/365
#' (Fixed) day count. Dates are R `Date` values (or day counts since
#' 1970-01-01). Whether an option has expired is judged against today's date.
#'
#' @keywords internal
#' @useDynLib Skarvel
#' @import methods
#' @importFrom Rcpp Module
"_PACKAGE"
