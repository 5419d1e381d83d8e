#' Implied volatility quotes
#'
#' Quotes as a user has them: one European option per row, each maturity
#' quoted at strikes of its own. The local volatility constructors
#' ([localVolFromImpliedVols()]) and [repricingReport()] take such a data
#' frame; `impliedVolQuotes()` builds and checks one, from columns or from
#' the rectangular form (maturities by strikes) that the constructors also
#' accept.
#'
#' @param maturity maturity dates (`Date`, `POSIXct` or strings such as
#'   "2027-06-21"), one per quote; or, with `vols` given, the increasing
#'   maturities of the rows of `vols`.
#' @param strike positive strikes, one per quote; or, with `vols` given, the
#'   increasing strikes of its columns.
#' @param impliedVol positive Black implied volatilities, one per quote (or
#'   one for all, as `strike` and `optionType` may be); a volatility above 2
#'   (200%) is warned of as implausible.
#' @param optionType optional "CALL" or "PUT" (any case) per quote, or `NA`:
#'   the option a repricing prices. Without it the out-of-the-money one is
#'   priced: the put below the forward, the call at or above it.
#' @param vols matrix of implied volatilities, maturities by strikes, for the
#'   rectangular form.
#' @param referenceDate if given, every maturity must lie after it.
#' @return A data frame of class "impliedVolQuotes" with columns
#'   "maturity" (`Date`), "strike", "impliedVol" and "optionType"
#'   (upper case, or `NA`), ordered by maturity and strike.
#' @export
#' @examples
#' today <- Sys.Date()
#' impliedVolQuotes(today + c(30, 30, 30, 91, 91),
#'                  c(90, 100, 110, 80, 120),
#'                  c(0.23, 0.20, 0.19, 0.25, 0.19))
#' impliedVolQuotes(today + c(30, 91), c(90, 110),
#'                  vols = rbind(c(0.22, 0.19), c(0.23, 0.20)))
impliedVolQuotes <- function(maturity, strike, impliedVol, optionType = NA,
                             vols = NULL, referenceDate = NULL) {
    if (!is.null(vols)) {
        return(quotesFromGrid(maturity, strike, vols, referenceDate))
    }
    n <- length(maturity)
    if (n == 0) stop("quotes: there must be at least one quote", call. = FALSE)
    columns <- list(strike = strike, impliedVol = impliedVol, optionType = optionType)
    for (name in names(columns)) {
        if (!length(columns[[name]]) %in% c(1, n)) {
            stop(sprintf("quotes: %s must have one value per quote (%d) or one for all, not %d",
                         name, n, length(columns[[name]])), call. = FALSE)
        }
    }
    strike <- rep_len(strike, n)
    impliedVol <- rep_len(impliedVol, n)
    maturity <- checkDates(maturity, "maturity")
    if (anyNA(maturity)) {
        stop("quotes: maturity must hold dates, not NA", call. = FALSE)
    }
    if (!is.numeric(strike) || !all(is.finite(strike)) || any(strike <= 0)) {
        stop("quotes: strike must hold positive finite numbers", call. = FALSE)
    }
    if (!is.numeric(impliedVol) || !all(is.finite(impliedVol)) || any(impliedVol <= 0)) {
        stop("quotes: impliedVol must hold positive finite numbers", call. = FALSE)
    }
    high <- which(impliedVol > maxPlausibleQuotedVol & impliedVol <= 5)
    if (length(high)) {
        warning(sprintf("quotes: impliedVol %s%s above %s (%s%%) is implausible for a quote: volatilities are fractions (0.2 for 20%%)",
                        valueText(impliedVol[high]), rowsText(high, n),
                        format(maxPlausibleQuotedVol), format(100 * maxPlausibleQuotedVol)),
                call. = FALSE)
    }
    optionType <- toupper(as.character(rep_len(optionType, n)))
    if (!all(is.na(optionType) | optionType %in% c("CALL", "PUT"))) {
        stop("quotes: optionType must be \"CALL\", \"PUT\" or NA", call. = FALSE)
    }
    if (!is.null(referenceDate)) referenceDate <- checkDates(referenceDate, "referenceDate")
    if (!is.null(referenceDate) && any(maturity <= referenceDate)) {
        stop(sprintf("quotes: every maturity must lie after the reference date %s",
                     format(referenceDate)), call. = FALSE)
    }
    order <- order(maturity, strike)
    quotes <- data.frame(maturity = doubleDate(maturity[order]),
                         strike = as.numeric(strike[order]),
                         impliedVol = as.numeric(impliedVol[order]),
                         optionType = optionType[order], stringsAsFactors = FALSE)
    repeated <- duplicated(quotes[c("maturity", "strike")])
    if (any(repeated)) {
        i <- which(repeated)[1]
        stop(sprintf("quotes: maturity %s is quoted twice at strike %s",
                     format(quotes$maturity[i]), format(quotes$strike[i])), call. = FALSE)
    }
    rownames(quotes) <- NULL
    class(quotes) <- c("impliedVolQuotes", "data.frame")
    quotes
}

# Index and single-stock implied volatilities stay well below 200% but for
# days-long options in a crash; above 5 the constructors refuse them as
# percents.
maxPlausibleQuotedVol <- 2

# A Date stored as a double, as the native code reads it.
doubleDate <- function(x) structure(as.numeric(x), class = "Date")

increasingPositive <- function(x) {
    is.numeric(x) && length(x) >= 1 && all(is.finite(x)) && all(x > 0) &&
        all(diff(x) > 0)
}

# The rectangular form, maturities by strikes, as quotes.
quotesFromGrid <- function(maturities, strikes, vols, referenceDate) {
    maturities <- checkDates(maturities, "maturities")
    if (anyNA(maturities) ||
        any(diff(as.numeric(maturities)) <= 0) ||
        (!is.null(referenceDate) &&
         maturities[1] <= checkDates(referenceDate, "referenceDate"))) {
        stop("maturities must be increasing dates after referenceDate", call. = FALSE)
    }
    if (length(strikes) < 2 || !increasingPositive(strikes)) {
        stop("strikes must be at least two increasing positive numbers", call. = FALSE)
    }
    vols <- as.matrix(vols)
    if (!identical(dim(vols), c(length(maturities), length(strikes)))) {
        stop(sprintf("vols must be a %d x %d matrix (maturities by strikes), not %s",
                     length(maturities), length(strikes),
                     paste(dim(vols), collapse = " x ")), call. = FALSE)
    }
    if (!is.numeric(vols) || !all(is.finite(vols)) || any(vols <= 0)) {
        stop("vols must be positive finite numbers", call. = FALSE)
    }
    impliedVolQuotes(rep(maturities, times = length(strikes)),
                     rep(strikes, each = length(maturities)), as.numeric(vols),
                     referenceDate = referenceDate)
}

# The quotes of a constructor's arguments: a data frame of quotes in place of
# `maturities` (then no strikes and vols), or the rectangular form.
quotesArgument <- function(maturities, strikes, vols, referenceDate) {
    if (is.data.frame(maturities)) {
        if (!is.null(strikes) || !is.null(vols)) {
            stop("give the quotes either as a data frame or as maturities, strikes and vols",
                 call. = FALSE)
        }
        missingColumns <- setdiff(c("maturity", "strike", "impliedVol"), names(maturities))
        if (length(missingColumns)) {
            stop(sprintf("the quotes data frame needs the columns maturity, strike and impliedVol (missing: %s)",
                         paste(missingColumns, collapse = ", ")), call. = FALSE)
        }
        optionType <- if ("optionType" %in% names(maturities)) maturities$optionType else NA
        return(impliedVolQuotes(maturities$maturity, maturities$strike,
                                maturities$impliedVol, optionType,
                                referenceDate = referenceDate))
    }
    if (is.null(strikes) || is.null(vols)) {
        stop("give the quotes as a data frame, or maturities, strikes and vols", call. = FALSE)
    }
    quotesFromGrid(maturities, strikes, vols, referenceDate)
}

#' @rdname impliedVolQuotes
#' @param x an "impliedVolQuotes" object.
#' @param ... ignored.
#' @export
print.impliedVolQuotes <- function(x, ...) {
    cat(sprintf("%d implied volatility quotes at %d maturities, strikes %s to %s\n",
                nrow(x), length(unique(x$maturity)), format(min(x$strike)),
                format(max(x$strike))))
    print.data.frame(x, ...)
    invisible(x)
}
