# The vanilla pricer's grids: its default grid by maturity, and the
# checks of a table of prices that no single price shows (a value below the
# option's lower bound, convexity across the strikes of one maturity
# broken). Both faults are grid errors of the finite-difference solve, on
# short maturities above all, where the payoff's kink spans few spot points.

# The default grid: 25 time steps and 100 spot points from 91 days on; 200
# spot points under 91 days and 50 time steps under 45, where on the coarser
# grids steep index smiles price out-of-the-money calls below 0
# (bench/short-maturity-grid.R).
vanillaGrids <- list(tGrid = c(steps = 25, shortSteps = 50, shortDays = 45),
                     xGrid = c(steps = 100, shortSteps = 200, shortDays = 91))

# The arguments of hestonSLVOptionPricer() with a NULL tGrid or xGrid given
# one value per row, by the row's maturity.
gridsByMaturity <- function(arguments) {
    days <- as.numeric(arguments$maturityDate - arguments$referenceDate)
    for (grid in names(vanillaGrids)) {
        if (is.null(arguments[[grid]])) {
            sizes <- vanillaGrids[[grid]]
            short <- !is.na(days) & days < sizes[["shortDays"]]
            arguments[[grid]] <- ifelse(short, sizes[["shortSteps"]], sizes[["steps"]])
        }
    }
    arguments
}

# The value of a European option at a volatility of 0 (the discounted
# intrinsic value of the forward), for an American one also the immediate
# exercise value: no price may lie below it.
vanillaLowerBound <- function(arguments, n, rows) {
    process <- arguments$hestonProcess
    arguments[c("maturityDate", "optionType", "strike", "exerciseType")] <- lapply(
        arguments[c("maturityDate", "optionType", "strike", "exerciseType")], rep_len, n)
    t <- as.numeric(arguments$maturityDate[rows] - arguments$referenceDate) / daysPerYear
    discount <- exp(-vapply(t, process@r, numeric(1)) * t)
    forward <- process@spot * exp(-vapply(t, process@q, numeric(1)) * t) / discount
    sign <- ifelse(toupper(arguments$optionType[rows]) == "CALL", 1, -1)
    strike <- arguments$strike[rows]
    bound <- discount * pmax(sign * (forward - strike), 0)
    american <- toupper(arguments$exerciseType[rows]) == "AMERICAN"
    ifelse(american, pmax(bound, sign * (process@spot - strike)), bound)
}

# Rows whose prices break convexity in the strike: for each maturity,
# option and exercise type with three strikes or more, the slope of the
# value between neighbouring strikes must not fall.
convexityBreaks <- function(values, arguments, tolerance) {
    n <- length(values)
    strip <- interaction(format(rep_len(arguments$maturityDate, n)),
                         toupper(rep_len(arguments$optionType, n)),
                         toupper(rep_len(arguments$exerciseType, n)), drop = TRUE)
    broken <- integer()
    for (rows in split(seq_len(n), strip)) {
        rows <- rows[!is.na(values[rows])]
        rows <- rows[order(arguments$strike[rows])]
        rows <- rows[!duplicated(arguments$strike[rows])]
        if (length(rows) < 3) next
        slope <- diff(values[rows]) / diff(arguments$strike[rows])
        falls <- which(diff(slope) < -tolerance)
        broken <- c(broken, rows[falls + 1])
    }
    sort(broken)
}

warnOfVanillaGridErrors <- function(prices, arguments) {
    values <- prices$value
    n <- length(values)
    # A price above the lower bound has a volatility: only the others are
    # measured against it (the rate functions are R's to evaluate).
    unreproduced <- which(!is.na(values) & is.nan(prices$impliedVol))
    scale <- arguments$hestonProcess@spot
    below <- unreproduced[values[unreproduced] <
                          vanillaLowerBound(arguments, n, unreproduced) - 1e-10 * scale]
    broken <- convexityBreaks(values, arguments, 1e-8)
    if (!length(below) && !length(broken)) {
        return(invisible())
    }
    subject <- function(r) if (n == 1) "the price" else
        paste("prices in", sub("^ \\((.*)\\)$", "\\1", rowsText(r, n)))
    problems <- c(
        if (length(below)) paste(subject(below), "below the option's lower bound (the discounted intrinsic value)"),
        if (length(broken)) paste(subject(broken), "breaking convexity across the strikes of one maturity"))
    warning(sprintf("%s. The grid is too coarse for them: price them on a finer one, such as tGrid = %d, xGrid = %d (bench/short-maturity-grid.R)",
                    paste(problems, collapse = "; "), 2 * max(arguments$tGrid),
                    2 * max(arguments$xGrid)), call. = FALSE)
}
