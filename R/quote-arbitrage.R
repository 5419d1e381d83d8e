# Static arbitrage in implied volatility quotes, found before a local
# volatility is built from them. Each quote becomes the undiscounted value of
# its call per unit of forward, c(x) = N(d1) - x N(d2) at the forward
# moneyness x = K / F(T). Free of butterfly arbitrage, each maturity's c
# falls with x, by less than x grows, and is convex in x; free of calendar
# arbitrage, c grows with the maturity at every x. Between and beyond the
# quoted strikes only bounds of a convex c are used (its chords above it,
# their extensions and the intrinsic value below it), so quotes free of
# arbitrage are never refused; a violation must exceed `arbitrageTolerance`
# (1e-6 of the forward), well above the rounding of quoted volatilities.

arbitrageTolerance <- 1e-6

# The quotes' arbitrage, refused with an error naming the quotes, or (with
# `allow`) reported by a warning. `forward` gives F(t) at year fractions t.
refuseQuoteArbitrage <- function(quotes, referenceDate, forward, allow) {
    problem <- quoteArbitrage(quotes, referenceDate, forward)
    if (is.null(problem)) {
        return(invisible())
    }
    if (allow) {
        warning(problem, " (allowArbitrage = TRUE: the surface is built all the same)",
                call. = FALSE)
    } else {
        stop(problem, "; give allowArbitrage = TRUE to build the surface all the same",
             call. = FALSE)
    }
}

# The first arbitrage in the quotes, described, or NULL.
quoteArbitrage <- function(quotes, referenceDate, forward) {
    maturities <- sort(unique(quotes$maturity))
    smiles <- lapply(maturities, function(m) {
        q <- quotes[quotes$maturity == m, , drop = FALSE]
        q <- q[order(q$strike), , drop = FALSE]
        t <- yearFraction(referenceDate, m)
        x <- q$strike / forward(t)
        list(maturity = m, strike = q$strike, vol = q$impliedVol, x = x,
             c = normalisedCall(x, q$impliedVol^2 * t))
    })
    for (smile in smiles) {
        problem <- butterflyArbitrage(smile)
        if (!is.null(problem)) return(problem)
    }
    for (i in seq_along(smiles)[-1]) {
        problem <- calendarArbitrage(smiles[[i - 1]], smiles[[i]])
        if (!is.null(problem)) return(problem)
    }
    NULL
}

# Black's undiscounted call per unit of forward at moneyness x and total
# variance w.
normalisedCall <- function(x, w) {
    d1 <- (-log(x) + w / 2) / sqrt(w)
    stats::pnorm(d1) - x * stats::pnorm(d1 - sqrt(w))
}

quoteText <- function(smile, j) {
    sprintf("strike %s (implied vol %s)", format(smile$strike[j]), format(smile$vol[j]))
}

# A call spread worth less than 0 or more than its strike width, or a
# butterfly worth less than 0.
butterflyArbitrage <- function(smile) {
    n <- length(smile$x)
    if (n < 2) {
        return(NULL)
    }
    dx <- diff(smile$x)
    dc <- diff(smile$c)
    spread <- which(dc > arbitrageTolerance | -dc > dx + arbitrageTolerance)
    if (length(spread)) {
        j <- spread[1]
        return(sprintf("butterfly arbitrage in the quotes of %s: the call spread between %s and %s is worth %s",
                       format(smile$maturity), quoteText(smile, j), quoteText(smile, j + 1),
                       if (dc[j] > 0) "less than nothing" else "more than the strikes' distance"))
    }
    if (n < 3) {
        return(NULL)
    }
    # The butterfly of three neighbouring strikes: the chord of the outer two
    # above the middle one.
    weight <- dx[-length(dx)] / (dx[-length(dx)] + dx[-1])
    chord <- (1 - weight) * smile$c[-(n - 1):-n] + weight * smile$c[-1:-2]
    concave <- which(smile$c[2:(n - 1)] - chord > arbitrageTolerance)
    if (length(concave)) {
        j <- concave[1] + 1
        return(sprintf("butterfly arbitrage in the quotes of %s: the call at %s is worth more than the calls at %s and %s allow (a butterfly worth less than nothing)",
                       format(smile$maturity), quoteText(smile, j), quoteText(smile, j - 1),
                       quoteText(smile, j + 1)))
    }
    NULL
}

# A call of the earlier maturity worth more than the later smile can be worth
# at its moneyness, or a call of the later one worth less than the earlier
# smile must be.
calendarArbitrage <- function(earlier, later) {
    above <- which(earlier$c > convexUpperBound(later, earlier$x) + arbitrageTolerance)
    if (length(above)) {
        j <- above[1]
        return(sprintf("calendar arbitrage in the quotes: the call of %s at %s is worth more than the quotes of the later %s allow at its moneyness (total implied variance falls with the maturity)",
                       format(earlier$maturity), quoteText(earlier, j), format(later$maturity)))
    }
    below <- which(later$c < convexLowerBound(earlier, later$x) - arbitrageTolerance)
    if (length(below)) {
        j <- below[1]
        return(sprintf("calendar arbitrage in the quotes: the call of %s at %s is worth less than the quotes of the earlier %s imply at its moneyness (total implied variance falls with the maturity)",
                       format(later$maturity), quoteText(later, j), format(earlier$maturity)))
    }
    NULL
}

# The largest value at x of a falling convex function through the smile's
# points whose slope is at least -1: its chords inside the quotes, the
# steepest slope to their left, flat to their right, and at most 1.
convexUpperBound <- function(smile, x) {
    n <- length(smile$x)
    inside <- if (n > 1) stats::approx(smile$x, smile$c, x, rule = 2)$y else
        rep(smile$c, length(x))
    bound <- ifelse(x < smile$x[1], smile$c[1] + smile$x[1] - x, inside)
    pmin(bound, 1)
}

# The smallest value at x of a convex function through the smile's points:
# the largest of the lines through two neighbouring points, extended beyond
# them, and the intrinsic value.
convexLowerBound <- function(smile, x) {
    bound <- pmax(1 - x, 0)
    n <- length(smile$x)
    for (j in seq_len(n - 1)) {
        slope <- (smile$c[j + 1] - smile$c[j]) / (smile$x[j + 1] - smile$x[j])
        outside <- x <= smile$x[j] | x >= smile$x[j + 1]
        line <- smile$c[j] + slope * (x - smile$x[j])
        bound[outside] <- pmax(bound[outside], line[outside])
    }
    bound
}
