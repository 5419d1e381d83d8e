#' Implied volatility quotes of a Heston model
#'
#' The Black implied volatilities of European options under the pure Heston
#' model `hestonProcess` (no leverage), from its semi-analytic price: Lewis's
#' single integral of the characteristic function (Lewis, Option Valuation
#' under Stochastic Volatility, 2000), in the form of Albrecher et al. (The
#' little Heston trap, 2007), integrated by [stats::integrate()] and inverted
#' on the out-of-the-money option. Independent of the package's
#' finite-difference pricers, it makes smooth test surfaces: a steep index
#' smile comes from the parameters a Heston fit of one gives.
#'
#' @param referenceDate valuation date.
#' @param maturities maturity dates after `referenceDate`.
#' @param strikes the strikes: one vector for every maturity, or a list of
#'   one vector per maturity.
#' @param hestonProcess a [HestonProcess-class] object (its mixing factor is
#'   ignored).
#' @return An "impliedVolQuotes" data frame (see [impliedVolQuotes()]); a
#'   quote whose price has no implied volatility (too far out of the money
#'   for the integral's accuracy) is left out, with a warning.
#' @export
#' @examples
#' process <- HestonProcess(kappa = 1.5, theta = 0.06, sigma = 0.8, rho = -0.75,
#'                          v0 = 0.04)
#' hestonImpliedVolQuotes(Sys.Date(), Sys.Date() + c(30, 365),
#'                        list(c(90, 100, 110), c(70, 100, 130)), process)
hestonImpliedVolQuotes <- function(referenceDate, maturities, strikes, hestonProcess) {
    if (!methods::is(hestonProcess, "HestonProcess")) {
        stop("hestonProcess must be a HestonProcess object", call. = FALSE)
    }
    referenceDate <- checkDates(referenceDate, "referenceDate")
    maturities <- checkDates(maturities, "maturities")
    if (!is.list(strikes)) strikes <- rep(list(strikes), length(maturities))
    if (length(strikes) != length(maturities)) {
        stop("strikes must be one vector, or a list of one vector per maturity", call. = FALSE)
    }
    p <- hestonProcess
    quotes <- do.call(rbind, Map(function(maturity, k) {
        t <- yearFraction(referenceDate, maturity)
        forward <- p@spot * exp((p@r(t) - p@q(t)) * t)
        vols <- vapply(k, function(strike) {
            undiscounted <- hestonUndiscountedCall(forward, strike, t, p)
            blackImpliedVol(undiscounted, forward, strike, t)
        }, numeric(1))
        data.frame(maturity = rep(maturity, length(k)), strike = k, impliedVol = vols)
    }, maturities, strikes))
    dropped <- is.na(quotes$impliedVol)
    if (any(dropped)) {
        warning(sprintf("%d quotes have no implied volatility and are left out, the first at %s, strike %s",
                        sum(dropped), format(quotes$maturity[dropped][1]),
                        format(quotes$strike[dropped][1])), call. = FALSE)
    }
    quotes <- quotes[!dropped, ]
    impliedVolQuotes(quotes$maturity, quotes$strike, quotes$impliedVol,
                     referenceDate = referenceDate)
}

# The forward value of a call, E[(S_T - K)^+], under the Heston process p.
hestonUndiscountedCall <- function(forward, strike, t, p) {
    x <- log(forward / strike)
    integrand <- function(u) {
        Re(exp(1i * u * x) * hestonCharacteristic(u - 0.5i, t, p)) / (u^2 + 0.25)
    }
    integral <- stats::integrate(integrand, 0, Inf, rel.tol = 1e-10, subdivisions = 1000L)$value
    forward - sqrt(forward * strike) / pi * integral
}

# E[exp(i u log(S_T / F))] of the Heston model, in the form without the
# branch cut of the complex logarithm.
hestonCharacteristic <- function(u, t, p) {
    beta <- p@kappa - p@rho * p@sigma * 1i * u
    d <- sqrt(beta^2 + p@sigma^2 * (1i * u + u^2))
    g <- (beta - d) / (beta + d)
    e <- exp(-d * t)
    D <- (beta - d) / p@sigma^2 * (1 - e) / (1 - g * e)
    C <- p@kappa * p@theta / p@sigma^2 * ((beta - d) * t - 2 * log((1 - g * e) / (1 - g)))
    exp(C + D * p@v0)
}

# The Black volatility of the undiscounted call value, inverted on the
# out-of-the-money option (a put below the forward); NA where there is none.
blackImpliedVol <- function(undiscountedCall, forward, strike, t) {
    put <- strike < forward
    target <- if (put) undiscountedCall - forward + strike else undiscountedCall
    black <- function(vol) {
        sd <- vol * sqrt(t)
        d1 <- log(forward / strike) / sd + sd / 2
        if (put) strike * stats::pnorm(-d1 + sd) - forward * stats::pnorm(-d1)
        else forward * stats::pnorm(d1) - strike * stats::pnorm(d1 - sd)
    }
    if (!is.finite(target) || target <= black(1e-4) || target >= black(5)) return(NA_real_)
    stats::uniroot(function(v) black(v) - target, c(1e-4, 5), tol = 1e-12)$root
}
