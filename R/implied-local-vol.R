#' Dupire local volatility from implied volatility quotes
#'
#' Builds the local volatility surface of a grid of Black implied volatility
#' quotes (maturities by strikes), ready for the calibration of an SLV model
#' ([HestonSLVFDMModel()], [HestonSLVMCModel()]).
#'
#' The quotes become total implied variances \eqn{w = \sigma_{BS}^2 T} in
#' log-moneyness \eqn{k = \log(K / F(T))}{k = log(K / F(T))}, with the forward
#' \eqn{F(T) = S e^{(r(T) - q(T)) T}} of the spot and the zero-rate curves.
#' Each maturity's smile is a natural cubic spline of w in k (extrapolated
#' linearly beyond the quoted strikes); between maturities w is linear in T at
#' fixed k, and it falls linearly to 0 at T = 0. Dupire's formula in total
#' variance (Gatheral, The Volatility Surface, 2006, eq. 1.10)
#' \deqn{\sigma_{loc}^2 = \frac{\partial_T w}{1 - \frac{k}{w} \partial_k w +
#'   \frac{1}{4}\left(-\frac{1}{4} - \frac{1}{w} + \frac{k^2}{w^2}\right)
#'   (\partial_k w)^2 + \frac{1}{2} \partial_{kk} w}}{sigma_loc^2 = dw/dT /
#'   (1 - k/w dw/dk + 1/4 (-1/4 - 1/w + k^2/w^2) (dw/dk)^2 + 1/2 d2w/dk2)}
#' is evaluated with the splines' analytic derivatives at spot level s = K
#' on a grid of `times` and `spots`, once. The local volatility function of
#' the result interpolates this table bilinearly and is flat outside it
#' ([localVolFromGrid()]): it never evaluates the splines again, so the
#' thousands of calls of a calibration stay cheap.
#'
#' Where the local variance is below `volFloor^2`, or undefined (a butterfly
#' arbitrage in the interpolated smile makes the denominator non-positive),
#' the local volatility is set to `volFloor`; above `volCap` it is set to
#' `volCap`. Each of the two is reported by a warning that gives the number
#' of grid points and the range of their times and spots.
#'
#' Quotes with calendar arbitrage are refused: at every quoted strike the
#' total variance of a maturity, at that strike's log-moneyness, must not be
#' below the interpolated total variance of the maturity before it, nor may
#' the earlier maturity's quote exceed the later smile.
#'
#' @param referenceDate valuation date; times count from it in years
#'   (Actual/365 Fixed, see [yearFraction()]).
#' @param maturities increasing maturity dates of the quotes, after
#'   `referenceDate`: the rows of `vols`.
#' @param strikes increasing positive strikes, at least two: the columns of
#'   `vols`.
#' @param vols matrix of positive Black implied volatilities, maturities by
#'   strikes, as fractions (0.2 for 20%): values above 5 are refused as
#'   percents.
#' @param hestonProcess a [HestonProcess-class] object whose spot and rate
#'   curves are used (its Heston parameters are not); or leave it out and give
#'   `spot`, `r` and `q`.
#' @param spot spot level of the underlying.
#' @param r,q risk-free zero rate and dividend yield: numbers or functions of
#'   the year fraction `t`, as in [HestonProcess()].
#' @param times increasing positive year fractions of the table. The default
#'   lays 10 equal steps in each interval between maturities, from 0 to the
#'   last maturity.
#' @param spots increasing positive spot levels of the table. The default is
#'   61 levels evenly spaced in log over the quoted strikes and a quarter of
#'   their log-range beyond each side, where the smiles are extrapolated.
#' @param volFloor,volCap bounds of the local volatility, with
#'   `0 < volFloor < volCap`.
#' @return An object of class "DupireLocalVolSurface": a list with
#'   "localVol", the local volatility function of (t, s) to hand to the
#'   calibration; the table ("times", "spots", "localVols", a matrix times by
#'   spots); the quotes ("referenceDate", "maturities", "strikes",
#'   "impliedVols", "forwards" at the maturities); and "impliedVol", a
#'   function of (t, strike) giving the interpolated implied volatility.
#'   It has `print` and `plot` methods.
#' @seealso [localVolFromGrid()], [HestonSLVFDMModel()]
#' @export
#' @examples
#' today <- Sys.Date()
#' maturities <- today + c(30, 91, 182, 365)
#' strikes <- seq(70, 130, by = 10)
#' k <- log(strikes / 100)
#' vols <- t(sapply(c(30, 91, 182, 365) / 365, function(t)
#'     0.2 - 0.1 * k / sqrt(t + 0.25) + 0.2 * k^2))
#' surface <- localVolFromImpliedVols(today, maturities, strikes, vols,
#'                                    spot = 100, r = 0.02, q = 0.01)
#' surface
#' surface$localVol(0.5, c(90, 100, 110))
#' plot(surface)
localVolFromImpliedVols <- function(referenceDate, maturities, strikes, vols,
                                    hestonProcess, spot = hestonProcess@spot,
                                    r = if (missing(hestonProcess)) 0 else hestonProcess@r,
                                    q = if (missing(hestonProcess)) 0 else hestonProcess@q,
                                    times = NULL, spots = NULL, volFloor = 0.01,
                                    volCap = 3) {
    if (!missing(hestonProcess) && !is(hestonProcess, "HestonProcess")) {
        stop("hestonProcess must be a HestonProcess object", call. = FALSE)
    }
    if (missing(hestonProcess) && missing(spot)) {
        stop("give the spot and rate curves: a hestonProcess, or spot (and r, q)",
             call. = FALSE)
    }
    referenceDate <- checkDates(referenceDate, "referenceDate")
    maturities <- checkDates(maturities, "maturities")
    maturityTimes <- yearFraction(referenceDate, maturities)
    quotes <- checkedQuotes(maturityTimes, strikes, vols)
    if (!is.numeric(spot) || length(spot) != 1 || !positive(spot)) {
        stop("spot must be a single positive number", call. = FALSE)
    }
    r <- rateFunction(r, "r")
    q <- rateFunction(q, "q")
    forward <- function(t) {
        spot * exp(vapply(t, function(u) (r(u) - q(u)) * u, numeric(1)))
    }
    if (!(is.numeric(volFloor) && is.numeric(volCap) && length(volFloor) == 1 &&
          length(volCap) == 1 && positive(volFloor) && is.finite(volCap) &&
          volCap > volFloor)) {
        stop("volFloor and volCap must be numbers with 0 < volFloor < volCap",
             call. = FALSE)
    }

    variance <- totalVarianceSurface(maturityTimes, strikes, quotes, forward)
    refuseCalendarArbitrage(variance, strikes, asDate(maturities))

    if (is.null(times)) times <- defaultTableTimes(maturityTimes)
    if (is.null(spots)) spots <- defaultTableSpots(strikes)
    if (!increasingPositive(times)) stop("times must be positive and increasing", call. = FALSE)
    if (!increasingPositive(spots)) stop("spots must be positive and increasing", call. = FALSE)

    node <- expand.grid(t = times, s = spots)
    localVariance <- dupireLocalVariance(variance, node$t, node$s)
    localVols <- matrix(boundedLocalVol(localVariance, node$t, node$s, volFloor, volCap),
                        length(times), length(spots))
    structure(list(localVol = localVolFromGrid(times, spots, localVols),
                   times = times, spots = spots, localVols = localVols,
                   referenceDate = referenceDate, maturities = asDate(maturities),
                   strikes = strikes, impliedVols = quotes,
                   forwards = forward(maturityTimes),
                   impliedVol = function(t, strike) {
                       sqrt(variance$at(t, strike)$w / t)
                   }),
              class = "DupireLocalVolSurface")
}

increasingPositive <- function(x) {
    is.numeric(x) && length(x) >= 1 && all(is.finite(x)) && all(x > 0) &&
        all(diff(x) > 0)
}

checkedQuotes <- function(maturityTimes, strikes, vols) {
    if (length(maturityTimes) < 1 || anyNA(maturityTimes) ||
        !increasingPositive(maturityTimes)) {
        stop("maturities must be increasing dates after referenceDate", call. = FALSE)
    }
    if (length(strikes) < 2 || !increasingPositive(strikes)) {
        stop("strikes must be at least two increasing positive numbers", call. = FALSE)
    }
    vols <- as.matrix(vols)
    if (!identical(dim(vols), c(length(maturityTimes), length(strikes)))) {
        stop(sprintf("vols must be a %d x %d matrix (maturities by strikes), not %s",
                     length(maturityTimes), length(strikes),
                     paste(dim(vols), collapse = " x ")), call. = FALSE)
    }
    if (!is.numeric(vols) || !all(is.finite(vols)) || any(vols <= 0)) {
        stop("vols must be positive finite numbers", call. = FALSE)
    }
    checkVolatilities(max(vols), "vols", percents = stop)
    unname(vols)
}

# Ten equal steps in each interval between maturities (0 included as the first
# interval's start, not as a node): every interval of the linear interpolation
# in time has nodes of its own.
defaultTableTimes <- function(maturityTimes) {
    starts <- c(0, maturityTimes[-length(maturityTimes)])
    unlist(Map(function(a, b) a + (b - a) * seq_len(10) / 10, starts, maturityTimes))
}

# The quoted strikes and a quarter of their log-range beyond each side, where
# the smiles are extrapolated: a calibration diffuses the spot past the quotes,
# and a local volatility held flat from the last strike on would price the
# outer quotes too low.
defaultTableSpots <- function(strikes) {
    margin <- log(max(strikes) / min(strikes)) / 4
    exp(seq(log(min(strikes)) - margin, log(max(strikes)) + margin, length.out = 61))
}

# Total implied variance w(k, T): one natural cubic spline in log-moneyness per
# maturity, linear in T between maturities and from 0 at T = 0, extended
# linearly beyond the last maturity. `at(t, s)` gives w and its derivatives at
# the positive times t (a time on a maturity belongs to the interval that ends
# there) and strikes s.
totalVarianceSurface <- function(maturityTimes, strikes, vols, forward) {
    forwards <- forward(maturityTimes)
    smiles <- lapply(seq_along(maturityTimes), function(i) {
        stats::splinefun(log(strikes / forwards[i]), vols[i, ]^2 * maturityTimes[i],
                         method = "natural")
    })
    slice <- function(i, k, deriv) {
        if (i == 0) numeric(length(k)) else smiles[[i]](k, deriv)
    }
    at <- function(t, s) {
        k <- log(s / forward(t))
        interval <- pmin(pmax(findInterval(t, c(0, maturityTimes), left.open = TRUE), 1),
                         length(maturityTimes))
        result <- list(k = k, w = k, wk = k, wkk = k, wT = k)
        for (i in unique(interval)) {
            here <- interval == i
            start <- if (i == 1) 0 else maturityTimes[i - 1]
            span <- maturityTimes[i] - start
            a <- (t[here] - start) / span
            blend <- function(deriv) {
                (1 - a) * slice(i - 1, k[here], deriv) + a * slice(i, k[here], deriv)
            }
            result$w[here] <- blend(0)
            result$wk[here] <- blend(1)
            result$wkk[here] <- blend(2)
            result$wT[here] <- (slice(i, k[here], 0) - slice(i - 1, k[here], 0)) / span
        }
        result
    }
    list(maturityTimes = maturityTimes, forwards = forwards, smiles = smiles,
         quotedVariance = vols^2 * maturityTimes, at = at)
}

refuseCalendarArbitrage <- function(variance, strikes, maturities) {
    for (i in seq_along(maturities)[-1]) {
        earlier <- variance$smiles[[i - 1]]
        later <- variance$smiles[[i]]
        kLater <- log(strikes / variance$forwards[i])
        kEarlier <- log(strikes / variance$forwards[i - 1])
        fallsAtLater <- variance$quotedVariance[i, ] < earlier(kLater)
        fallsAtEarlier <- variance$quotedVariance[i - 1, ] > later(kEarlier)
        j <- which(fallsAtLater | fallsAtEarlier)[1]
        if (!is.na(j)) {
            k <- if (fallsAtLater[j]) kLater[j] else kEarlier[j]
            stop(sprintf(paste0("calendar arbitrage in the quotes: total implied ",
                                "variance falls from maturity %s to maturity %s at ",
                                "strike %s (log-moneyness %.4f): %.6g then %.6g"),
                         format(maturities[i - 1]), format(maturities[i]),
                         format(strikes[j]), k, earlier(k), later(k)), call. = FALSE)
        }
    }
}

dupireLocalVariance <- function(variance, t, s) {
    v <- variance$at(t, s)
    denominator <- 1 - v$k / v$w * v$wk +
        0.25 * (-0.25 - 1 / v$w + v$k^2 / v$w^2) * v$wk^2 + 0.5 * v$wkk
    ifelse(v$w > 0 & denominator > 0, v$wT / denominator, NaN)
}

# The local volatility within [volFloor, volCap], with a warning for each bound
# that was applied, saying at how many of the table's points and where.
boundedLocalVol <- function(localVariance, t, s, volFloor, volCap) {
    vol <- sqrt(pmax(localVariance, 0))
    low <- is.na(vol) | vol < volFloor
    high <- !low & vol > volCap
    warnWhere <- function(where, what) {
        if (any(where)) {
            warning(sprintf("local volatility %s at %d of %d points of the table: times %s to %s, spots %s to %s",
                            what, sum(where), length(where),
                            format(min(t[where]), digits = 4), format(max(t[where]), digits = 4),
                            format(min(s[where]), digits = 4), format(max(s[where]), digits = 4)),
                    call. = FALSE)
        }
    }
    warnWhere(low, sprintf("below %s or undefined (floored at %s)", format(volFloor),
                           format(volFloor)))
    warnWhere(high, sprintf("above %s (capped)", format(volCap)))
    vol[low] <- volFloor
    vol[high] <- volCap
    vol
}

#' @rdname localVolFromImpliedVols
#' @param x a "DupireLocalVolSurface" object. `print` shows the quotes, the
#'   table and the local volatility at the quoted maturities and five of the
#'   strikes.
#' @param ... `plot`: graphical parameters for [graphics::matplot()] (other
#'   than `main`, `xlab` and `ylab`); `print`: ignored.
#' @export
print.DupireLocalVolSurface <- function(x, ...) {
    cat("Dupire local volatility from implied volatilities\n")
    cat(sprintf("  reference date %s; %d maturities, %s to %s; %d strikes, %s to %s\n",
                format(x$referenceDate), length(x$maturities), format(x$maturities[1]),
                format(x$maturities[length(x$maturities)]), length(x$strikes),
                format(min(x$strikes)), format(max(x$strikes))))
    cat(sprintf("  table of %d times (%s to %s years) by %d spots (%s to %s)\n",
                length(x$times), format(min(x$times), digits = 4),
                format(max(x$times), digits = 4), length(x$spots),
                format(min(x$spots), digits = 5), format(max(x$spots), digits = 5)))
    cat(sprintf("  local volatility from %s to %s\n", format(min(x$localVols), digits = 4),
                format(max(x$localVols), digits = 4)))
    shown <- unique(round(stats::quantile(seq_along(x$strikes), c(0, 0.25, 0.5, 0.75, 1))))
    t <- yearFraction(x$referenceDate, x$maturities)
    table <- outer(t, x$strikes[shown], x$localVol)
    dimnames(table) <- list(format(x$maturities), format(signif(x$strikes[shown], 6)))
    cat("  local volatility at the quoted maturities (rows) and strikes (columns):\n")
    print(round(table, 4))
    invisible(x)
}

#' @rdname localVolFromImpliedVols
#' @details `plot` draws two panels side by side: the implied volatility
#'   smiles, quotes as points and the interpolation as lines, and the local
#'   volatility at the quoted maturities across the table's spots.
#' @export
plot.DupireLocalVolSurface <- function(x, ...) {
    old <- graphics::par(mfrow = c(1, 2))
    on.exit(graphics::par(old))
    colours <- grDevices::hcl.colors(length(x$maturities), "Dark 3")
    labels <- format(x$maturities)
    t <- yearFraction(x$referenceDate, x$maturities)
    strikes <- seq(min(x$strikes), max(x$strikes), length.out = 101)
    graphics::matplot(strikes, sapply(t, function(u) x$impliedVol(u, strikes)),
                      type = "l", lty = 1, col = colours, xlab = "strike",
                      ylab = "volatility", main = "Implied volatility", ...)
    graphics::matpoints(x$strikes, t(x$impliedVols), pch = 19, col = colours)
    graphics::legend("topright", legend = labels, col = colours, lty = 1, bty = "n",
                     cex = 0.8)
    spots <- seq(min(x$spots), max(x$spots), length.out = 101)
    graphics::matplot(spots, sapply(t, function(u) x$localVol(u, spots)), type = "l",
                      lty = 1, col = colours, xlab = "spot", ylab = "volatility",
                      main = "Local volatility at the maturities", ...)
    invisible(x)
}
