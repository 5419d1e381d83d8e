# The spline Dupire method of localVolFromImpliedVols() (documented there): a
# table of Dupire's local volatility from spline-interpolated total variances.

splineDupireSurface <- function(referenceDate, quotes, spot, r, q, times, spots,
                                volFloor, volCap, allowArbitrage = FALSE) {
    forward <- forwardCurve(spot, r, q)
    if (!(is.numeric(volFloor) && is.numeric(volCap) && length(volFloor) == 1 &&
          length(volCap) == 1 && positive(volFloor) && is.finite(volCap) &&
          volCap > volFloor)) {
        stop("volFloor and volCap must be numbers with 0 < volFloor < volCap",
             call. = FALSE)
    }
    smiles <- split(quotes[c("strike", "impliedVol")], quotes$maturity)
    if (any(vapply(smiles, nrow, integer(1)) < 2)) {
        stop("the spline Dupire surface needs at least two strikes at every maturity",
             call. = FALSE)
    }
    maturities <- unique(quotes$maturity)
    maturityTimes <- yearFraction(referenceDate, maturities)
    variance <- totalVarianceSurface(maturityTimes, unname(smiles), forward)
    refuseCalendarArbitrage(variance, maturities, if (allowArbitrage) warning else stop)

    if (is.null(times)) times <- defaultTableTimes(maturityTimes)
    if (is.null(spots)) spots <- defaultTableSpots(quotes$strike)
    if (!increasingPositive(times)) stop("times must be positive and increasing", call. = FALSE)
    if (!increasingPositive(spots)) stop("spots must be positive and increasing", call. = FALSE)

    node <- expand.grid(t = times, s = spots)
    localVariance <- dupireLocalVariance(variance, node$t, node$s)
    localVols <- matrix(boundedLocalVol(localVariance, node$t, node$s, volFloor, volCap),
                        length(times), length(spots))
    structure(list(localVol = localVolFromGrid(times, spots, localVols),
                   times = times, spots = spots, localVols = localVols,
                   referenceDate = referenceDate, maturities = maturities,
                   strikes = sort(unique(quotes$strike)), quotes = quotes,
                   spot = spot, r = r, q = q,
                   forwards = forward(maturityTimes),
                   impliedVol = function(t, strike) {
                       sqrt(variance$at(t, strike)$w / t)
                   }),
              class = c("DupireLocalVolSurface", "impliedLocalVolSurface"))
}

# Equal steps of a day or less, ten at least, in each interval between
# maturities (0 included as the first interval's start, not as a node): every
# interval of the linear interpolation in time has nodes of its own, and the
# bilinear table adds no error that the spline interpolation does not make.
defaultTableTimes <- function(maturityTimes) {
    starts <- c(0, maturityTimes[-length(maturityTimes)])
    unlist(Map(function(a, b) {
        steps <- max(10, ceiling((b - a) * daysPerYear))
        a + (b - a) * seq_len(steps) / steps
    }, starts, maturityTimes))
}

# Total implied variance w(k, T): one natural cubic spline in log-moneyness per
# maturity, through that maturity's own quotes (`smiles`, one data frame of
# strike and impliedVol per maturity), linear in T between maturities and
# from 0 at T = 0, extended linearly beyond the last maturity. `at(t, s)` gives
# w and its derivatives at the positive times t (a time on a maturity belongs
# to the interval that ends there) and strikes s.
totalVarianceSurface <- function(maturityTimes, smiles, forward) {
    forwards <- forward(maturityTimes)
    quoted <- lapply(seq_along(maturityTimes), function(i) {
        list(k = log(smiles[[i]]$strike / forwards[i]), strike = smiles[[i]]$strike,
             w = smiles[[i]]$impliedVol^2 * maturityTimes[i])
    })
    splines <- lapply(quoted, function(x) stats::splinefun(x$k, x$w, method = "natural"))
    slice <- function(i, k, deriv) {
        if (i == 0) numeric(length(k)) else splines[[i]](k, deriv)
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
    list(maturityTimes = maturityTimes, forwards = forwards, smiles = splines,
         quoted = quoted, at = at)
}

# At every quoted strike of two consecutive maturities, the later total
# variance must not be below the earlier one at that strike's log-moneyness.
refuseCalendarArbitrage <- function(variance, maturities, refuse = stop) {
    for (i in seq_along(maturities)[-1]) {
        earlier <- variance$smiles[[i - 1]]
        later <- variance$smiles[[i]]
        atLater <- variance$quoted[[i]]
        atEarlier <- variance$quoted[[i - 1]]
        kEarlierAtLater <- log(atLater$strike / variance$forwards[i])
        kLaterAtEarlier <- log(atEarlier$strike / variance$forwards[i - 1])
        falls <- rbind(
            data.frame(strike = atLater$strike, k = kEarlierAtLater,
                       bad = atLater$w < earlier(kEarlierAtLater)),
            data.frame(strike = atEarlier$strike, k = kLaterAtEarlier,
                       bad = atEarlier$w > later(kLaterAtEarlier)))
        j <- which(falls$bad)[1]
        if (!is.na(j)) {
            k <- falls$k[j]
            refuse(sprintf(paste0("calendar arbitrage in the quotes: total implied ",
                                "variance falls from maturity %s to maturity %s at ",
                                "strike %s (log-moneyness %.4f): %.6g then %.6g"),
                         format(maturities[i - 1]), format(maturities[i]),
                         format(falls$strike[j]), k, earlier(k), later(k)), call. = FALSE)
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
#' @param x a surface made by `localVolFromImpliedVols()`. `print` shows the
#'   quotes, the method's own figures and the local volatility at the quoted
#'   maturities and five of the strikes.
#' @param ... `plot`: graphical parameters for [graphics::matplot()] (other
#'   than `main`, `xlab` and `ylab`); `print`: ignored.
#' @export
print.DupireLocalVolSurface <- function(x, ...) {
    cat("Dupire local volatility from implied volatilities (spline interpolation)\n")
    printQuotesLine(x)
    cat(sprintf("  table of %d times (%s to %s years) by %d spots (%s to %s)\n",
                length(x$times), format(min(x$times), digits = 4),
                format(max(x$times), digits = 4), length(x$spots),
                format(min(x$spots), digits = 5), format(max(x$spots), digits = 5)))
    cat(sprintf("  local volatility from %s to %s\n", format(min(x$localVols), digits = 4),
                format(max(x$localVols), digits = 4)))
    printLocalVolAtQuotes(x)
    invisible(x)
}
