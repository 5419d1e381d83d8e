# What the implied-volatility surfaces of both methods share: the forward of
# the spot and rate curves, the default spot range past the quotes, and the
# lines of their printouts.

# The forward F(t) = spot exp((r(t) - q(t)) t) at year fractions t.
forwardCurve <- function(spot, r, q) {
    function(t) spot * exp(vapply(t, function(u) (r(u) - q(u)) * u, numeric(1)))
}

# The quoted strikes and a quarter of their log-range beyond each side, where
# the smiles are extrapolated: a calibration diffuses the spot past the quotes,
# and a local volatility held flat from the last strike on would price the
# outer quotes too low.
defaultTableSpots <- function(strikes) {
    margin <- log(max(strikes) / min(strikes)) / 4
    exp(seq(log(min(strikes)) - margin, log(max(strikes)) + margin, length.out = 301))
}

printQuotesLine <- function(x) {
    cat(sprintf("  reference date %s; %d quotes at %d maturities, %s to %s; strikes %s to %s\n",
                format(x$referenceDate), nrow(x$quotes), length(x$maturities),
                format(x$maturities[1]), format(x$maturities[length(x$maturities)]),
                format(min(x$strikes)), format(max(x$strikes))))
}

printLocalVolAtQuotes <- function(x) {
    shown <- unique(round(stats::quantile(seq_along(x$strikes), c(0, 0.25, 0.5, 0.75, 1))))
    t <- yearFraction(x$referenceDate, x$maturities)
    table <- outer(t, x$strikes[shown], x$localVol)
    dimnames(table) <- list(format(x$maturities), format(signif(x$strikes[shown], 6)))
    cat("  local volatility at the quoted maturities (rows) and strikes (columns):\n")
    print(round(table, 4))
}
