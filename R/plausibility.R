# Checks of the named interface for values that are well formed but
# implausible, or inconsistent with one another: percents where fractions are
# meant, day counts where year fractions are meant, a strike where a ratio is
# meant, dates in an impossible order. An implausible value is a warning that
# says what was meant; an impossible order of dates is an error naming both.

# Rates above 1 in absolute value (100%) look like percents.
warnOfPercentRates <- function(x, name) {
    high <- which(is.finite(x) & abs(x) > 1)
    if (length(high)) {
        warning(sprintf("%s %s%s looks like a percent: rates are fractions (0.02 for 2%%)",
                        name, valueText(x[high]), rowsText(high, length(x))), call. = FALSE)
    }
    invisible(x)
}

# Times that are all whole numbers, the last beyond 50 years, look like day
# counts.
warnOfDayCounts <- function(times, name) {
    if (length(times) && all(times == round(times)) && max(times) > maxPlausibleYears) {
        warning(sprintf("%s %s look like day counts: times are year fractions (0.25 for three months); give dates with referenceDate to count days",
                        name, valueText(times)), call. = FALSE)
    }
    invisible(times)
}

maxPlausibleYears <- 50

# A moneyness above 5 looks like a percent or a strike.
warnOfStrikeLikeMoneyness <- function(x) {
    high <- which(!is.na(x) & x > maxPlausibleMoneyness)
    if (length(high)) {
        warning(sprintf("moneyness %s%s looks like a percent or a strike: it is the ratio of the strike to the spot on the reset date (1 at the money)",
                        valueText(x[high]), rowsText(high, length(x))), call. = FALSE)
    }
    invisible(x)
}

maxPlausibleMoneyness <- 5

# The error for the rows where the dates `later` do not come after `earlier`
# (`strict`), or come before them (not `strict`), naming both dates.
refuseDateOrder <- function(later, earlier, laterName, earlierName, why, strict = TRUE) {
    n <- max(length(later), length(earlier))
    later <- rep_len(later, n)
    earlier <- rep_len(earlier, n)
    bad <- which(!is.na(later) & !is.na(earlier) &
                 (if (strict) later <= earlier else later < earlier))
    if (length(bad)) {
        i <- bad[1]
        stop(sprintf("%s %s is %s %s %s: %s%s", laterName, format(later[i]),
                     if (strict) "not after" else "before", earlierName, format(earlier[i]),
                     why, rowsText(bad, n)), call. = FALSE)
    }
    invisible()
}

# The dates of a pricer's arguments in an order it can price: a reset not
# after the maturity. (A maturity on or before the reference date is expired:
# priced at 0, with a warning naming both dates.)
checkPricerDates <- function(arguments) {
    if (!is.null(arguments$resetDate) && !is.null(arguments$maturityDate)) {
        late <- which(!is.na(arguments$resetDate) & !is.na(arguments$maturityDate) &
                      arguments$resetDate > arguments$maturityDate)
        if (length(late)) {
            i <- late[1]
            stop(sprintf("resetDate %s is after maturityDate %s: the strike is fixed on the reset date, before the option matures%s",
                         format(arguments$resetDate[i]), format(arguments$maturityDate[i]),
                         rowsText(late, length(arguments$resetDate))), call. = FALSE)
        }
    }
}

# A new instance of the calibrated model class `name` from the arguments of
# `caller` (frame `env`): an end date on or before the reference date, which
# QuantLib refuses ("negative times not allowed") or calibrates into NaN, is
# an error naming both dates, after the module's own checks of the other
# arguments.
newCalibratedModel <- function(name, caller, env) {
    refuse <- function() {
        refuseDateOrder(get("endDate", envir = env), get("referenceDate", envir = env),
                        "endDate", "referenceDate",
                        "the calibration runs from the reference date to the end date")
    }
    model <- withCallingHandlers(newModuleObject(name, caller, env), error = function(e) {
        if (identical(conditionMessage(e), "negative times not allowed")) refuse()
    })
    refuse()
    model
}

# Option words and scheme names as the named interface takes them: the case
# and surrounding spaces of a word are forgiven, and a scheme name in any
# case is the scheme of that name.
forgiveWords <- function(arguments) {
    for (a in intersect(optionWordArguments, names(arguments))) {
        if (is.character(arguments[[a]])) arguments[[a]] <- toupper(trimws(arguments[[a]]))
    }
    scheme <- arguments$fdmScheme
    if (is.character(scheme) && length(scheme) == 1) {
        schemes <- words("fdmScheme")
        known <- match(tolower(trimws(scheme)), tolower(schemes))
        if (!is.na(known)) arguments$fdmScheme <- schemes[known]
    }
    arguments
}

# The arguments that hold one value, refused naming the argument when they
# hold several (or none): only `vectorised` may hold several.
refuseVectorsOfScalars <- function(arguments, vectorised) {
    for (a in setdiff(names(arguments), vectorised)) {
        x <- arguments[[a]]
        if (is.atomic(x) && !is.null(x) && length(x) != 1) {
            stop(sprintf("%s must be a single value (only %s may hold several), not %s", a,
                         paste(vectorised, collapse = ", "), valueText(x)), call. = FALSE)
        }
    }
}
