#' Build a Heston process
#'
#' Creates a [HestonProcess-class] object: the spot level, the rate curves and
#' the five parameters of the Heston model
#' \deqn{dS = (r - q) S dt + \sqrt{v} S dW_1,\quad
#'       dv = \kappa (\theta - v) dt + \sigma \sqrt{v} dW_2,\quad
#'       d\langle W_1, W_2\rangle = \rho dt.}{dS = (r - q) S dt + sqrt(v) S dW1,
#'       dv = kappa (theta - v) dt + sigma sqrt(v) dW2, corr(dW1, dW2) = rho.}
#'
#' The defaults are a published benchmark model (spot 100, rates 0), whose
#' one-year at-the-money call is worth 5.785155450.
#'
#' @param spot spot level of the underlying (positive).
#' @param r,q risk-free zero rate and dividend yield, continuously compounded:
#'   either a number (a flat curve) or an R function of the year fraction `t`
#'   from the reference date (Actual/365 Fixed) returning one number, such as
#'   a [zeroRateCurve()]. Numbers and zero-rate curves reach QuantLib as its
#'   own curves, without calling R while pricing. A number above 1 in
#'   absolute value is warned of as a percent (rates are fractions, 0.02 for
#'   2%).
#' @param kappa speed of mean reversion of the variance (positive).
#' @param theta long-run variance (positive).
#' @param sigma volatility of the variance (positive).
#' @param rho correlation of spot and variance, in \[-1, 1\].
#' @param v0 initial variance (positive).
#' @param mixingFactor factor in (0, 1] by which the stochastic local
#'   volatility models and pricers scale `sigma`: 1 for the full Heston
#'   dynamics of the variance, small for dynamics close to the local
#'   volatility limit (the leverage function is calibrated for the factor, so
#'   vanillas still reprice while exotics move between the two limits).
#' @return A valid [HestonProcess-class] object. The object may still be
#'   changed by slot assignment (`process@rho <- 0.5`), which R does not check;
#'   the pricers and models then refuse impossible values with QuantLib's
#'   messages.
#' @seealso [hestonSLVOptionPricer()], which prices options on it.
#' @export
#' @examples
#' HestonProcess()
#' HestonProcess(spot = 100, r = 0.03, q = function(t) 0.01 + 0.002 * t,
#'               kappa = 1.5, theta = 0.04, sigma = 0.3, rho = -0.7, v0 = 0.04)
#' HestonProcess(mixingFactor = 0.5)
HestonProcess <- function(spot = 100, r = 0, q = 0, kappa = 1.5768,
                          theta = 0.0398, sigma = 0.5751, rho = -0.5711,
                          v0 = 0.0175, mixingFactor = 1) {
    new("HestonProcess", r = rateFunction(r, "r"), q = rateFunction(q, "q"),
        spot = spot, kappa = kappa, theta = theta, sigma = sigma, rho = rho,
        v0 = v0, mixingFactor = mixingFactor)
}

# A rate curve as the library reads it: an R function of t. A number becomes a
# flat curve whose closure holds only that number, marked for printing and as
# data that the library reads natively.
rateFunction <- function(rate, name) {
    if (is.function(rate)) {
        return(rate)
    }
    if (!is.numeric(rate) || length(rate) != 1 || !is.finite(rate)) {
        stop(sprintf("%s must be a single finite number or a function of t", name),
             call. = FALSE)
    }
    warnOfPercentRates(rate, name)
    flat <- local({
        rate <- as.numeric(rate)
        function(t) rate
    })
    attr(flat, "flatRate") <- as.numeric(rate)
    withSkarvelData(flat, "flatRate", rate = as.numeric(rate))
}

describeRate <- function(f) {
    rate <- attr(f, "flatRate")
    if (!is.null(rate)) {
        return(format(rate))
    }
    if (identical(skarvelDataKind(f), "zeroCurve")) {
        times <- attr(f, "skarvelData")$times
        return(sprintf("a zero-rate curve of %d nodes (%s to %s years)", length(times),
                       format(min(times), digits = 4), format(max(times), digits = 4)))
    }
    "a function of t"
}

setValidity("HestonProcess", function(object) {
    slotProblems(object, list(
        slotRule("spot", positive, "be positive"),
        slotRule("kappa", positive, "be positive"),
        slotRule("theta", positive, "be positive"),
        slotRule("sigma", positive, "be positive"),
        slotRule("rho", function(x) abs(x) <= 1, "lie in [-1, 1]"),
        slotRule("v0", positive, "be positive"),
        slotRule("mixingFactor", function(x) is.finite(x) && x > 0 && x <= 1,
                 "lie in (0, 1]")))
})

setMethod("show", "HestonProcess", function(object) {
    cat("HestonProcess\n")
    cat(sprintf("  spot %s, r %s, q %s\n", format(object@spot),
                describeRate(object@r), describeRate(object@q)))
    cat(sprintf("  v0 %s, kappa %s, theta %s, sigma %s, rho %s\n",
                format(object@v0), format(object@kappa), format(object@theta),
                format(object@sigma), format(object@rho)))
    if (.hasSlot(object, "mixingFactor"))
        cat(sprintf("  mixingFactor %s\n", format(object@mixingFactor)))
    fit <- attr(object, "hestonFit")
    if (!is.null(fit)) printFitLine(fit)
    invisible(object)
})

# The line a fitted process prints under its parameters.
printFitLine <- function(report) {
    fit <- attr(report, "fit")
    cat(sprintf("  fitted to %d quotes: RMS error %.3g vol points, max %.3g (see hestonFitReport())\n",
                nrow(report), fit$rmsError, fit$maxError))
}
