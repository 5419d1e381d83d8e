# Up-front checks of the arguments of the named interface, one helper per
# kind of argument: dates, levels (strikes, barriers, spots), volatilities,
# counts and grids, leverages and local volatilities, rates. Each refuses a
# bad value with an R error that names the argument, shows the value and says
# what is expected; for a vectorised argument it names the rows. NA elements
# of a vectorised argument are not checked: the caller prices those rows as
# NA. Without such checks QuantLib prices most slips into a plausible number.

# " (row 2)" or " (rows 2, 5)" in a call of several options, else "".
rowsText <- function(rows, n) {
    if (n <= 1 || !length(rows)) {
        return("")
    }
    shown <- paste(utils::head(rows, 10), collapse = ", ")
    if (length(rows) > 10) shown <- paste0(shown, ", ...")
    sprintf(" (row%s %s)", if (length(rows) > 1) "s" else "", shown)
}

valueText <- function(x) {
    if (is.null(x)) {
        return("NULL")
    }
    if (is.function(x)) {
        return("a function")
    }
    if (!is.atomic(x)) {
        return(sprintf("an object of class %s", class(x)[1]))
    }
    if (!length(x)) {
        return(sprintf("an empty %s", class(x)[1]))
    }
    shown <- if (is.character(x)) encodeString(utils::head(x, 5), quote = "\"") else
        format(utils::head(x, 5))
    paste0(paste(shown, collapse = ", "), if (length(x) > 5) ", ..." else "")
}

# The error "<name> must be <expected>, not <value> (rows ...)" for the
# elements `bad` of `x`.
refuseArgument <- function(name, expected, x, bad = seq_along(x)) {
    rows <- if (is.logical(bad)) which(bad) else bad
    value <- if (is.atomic(x) && length(x) > 1) x[rows] else x
    stop(sprintf("%s must be %s, not %s%s", name, expected, valueText(value),
                 rowsText(rows, length(x))), call. = FALSE)
}

# An argument that is not vectorised holds one value that is not NA.
refuseUnlessSingle <- function(x, name, expected) {
    if (length(x) != 1 || is.na(x)) refuseArgument(name, expected, x)
}

isNumber <- function(x) is.numeric(x) && !is.object(x)

# One number, finite and above 0.
positive <- function(x) is.finite(x) && x > 0

# Dates: Date, POSIXct (its own day in its time zone) and ISO 8601 strings
# ("2027-06-21"); NA stays NA. Numbers are refused: a day count and a time in
# years look alike.
checkDates <- function(x, name) {
    expected <- "a date (a Date, a POSIXct or a string such as \"2027-06-21\")"
    if (inherits(x, "Date")) {
        dates <- x
    } else if (inherits(x, "POSIXt")) {
        zone <- attr(as.POSIXlt(x), "tzone")[1]
        dates <- as.Date(format(x, "%Y-%m-%d", tz = if (is.null(zone)) "" else zone))
    } else if (is.character(x) || is.factor(x) || (is.logical(x) && all(is.na(x)))) {
        text <- as.character(x)
        dates <- as.Date(text, format = "%Y-%m-%d", optional = TRUE)
        bad <- !is.na(text) & (is.na(dates) | !grepl("^[0-9]{4}-[0-9]{2}-[0-9]{2}$", text))
        if (any(bad)) refuseArgument(name, expected, x, bad)
    } else if (isNumber(x) && length(x)) {
        stop(sprintf("%s must be %s, not the number %s%s", name, expected, valueText(x),
                     if (all(abs(x[!is.na(x)]) < 200)) ": a time in years is no date" else ""),
             call. = FALSE)
    } else {
        refuseArgument(name, expected, x)
    }
    if (!length(dates)) refuseArgument(name, expected, x)
    bad <- !is.na(dates) & !is.finite(unclass(dates))
    if (any(bad)) refuseArgument(name, expected, x, bad)
    dates
}

# Strikes, barriers, spots, moneyness, rebates: finite numbers above 0 (at
# or above 0 with `zero = TRUE`).
checkLevels <- function(x, name, zero = FALSE) {
    expected <- if (zero) "a finite number at or above 0" else "a finite positive number"
    if ((!isNumber(x) && !is.logical(x)) || !length(x)) refuseArgument(name, expected, x)
    bad <- !is.na(x) & !(is.finite(x) & (x > 0 | (zero & x == 0)))
    if (any(bad)) refuseArgument(name, expected, x, bad)
    as.numeric(x)
}

# Volatilities: finite and positive; above 5 (500%) they look like percents,
# a warning or (`percents = stop`) an error.
checkVolatilities <- function(x, name, percents = warning) {
    x <- checkLevels(x, name)
    high <- which(!is.na(x) & x > 5)
    if (length(high)) {
        percents(sprintf("%s %s%s looks like a percent: volatilities are fractions (0.2 for 20%%)",
                        name, valueText(x[high]), rowsText(high, length(x))), call. = FALSE)
    }
    x
}

# Counts and grids: one whole number from `minimum` to 2^32 - 1.
checkCount <- function(x, name, minimum = 0, why = "", maximum = maxCount) {
    expected <- sprintf("a whole number from %s to %s%s", format(minimum),
                        format(maximum, scientific = FALSE), why)
    if (!isNumber(x) || length(x) != 1 || !is.finite(x) || x != round(x) ||
        x < minimum || x > maximum) {
        refuseArgument(name, expected, x)
    }
    x
}

# The grid sizes of a finite-difference pricer (its pricerTable entry `entry`)
# against their measured minimum.
checkGrids <- function(arguments, entry) {
    minimum <- entry$minimumGrids
    # A pricer that chooses a NULL grid by maturity.
    if (entry$byMaturity) {
        minimum <- minimum[!vapply(arguments[names(minimum)], is.null, logical(1))]
    }
    for (grid in names(minimum)) {
        checkCount(arguments[[grid]], grid, minimum[[grid]],
                   sprintf(" (smaller grids price more than 1%% away from a grid four times finer)"))
    }
    checkCount(arguments$dampingSteps, "dampingSteps")
}

# Rates: a finite number (or a function of t where the interface takes one);
# above 1 in absolute value (100%) a rate looks like a percent.
checkRate <- function(x, name) {
    if (is.function(x)) {
        return(x)
    }
    if (!isNumber(x) || length(x) != 1 || !is.finite(x)) {
        refuseArgument(name, "a single finite number", x)
    }
    if (abs(x) > 1) {
        warning(sprintf("%s %s looks like a percent: rates are fractions (0.02 for 2%%)",
                        name, valueText(x)), call. = FALSE)
    }
    x
}

checkProcess <- function(process, name = "hestonProcess") {
    if (!methods::is(process, "HestonProcess")) {
        stop(sprintf("%s must be a HestonProcess object (see HestonProcess()), not %s",
                     name, valueText(process)), call. = FALSE)
    }
    # Slot assignment (process@v0 <- 0) skips the validity rules, and
    # QuantLib's own check of a Heston parameter says only "0: invalid
    # value". An object saved before a slot was added, and the mixing factor,
    # which the library checks naming the slot, are the library's to read.
    complete <- all(vapply(methods::slotNames("HestonProcess"), methods::.hasSlot,
                           logical(1), object = process))
    problems <- if (complete) tryCatch(methods::validObject(process, test = TRUE),
                                       error = function(e) conditionMessage(e))
    if (is.character(problems)) {
        problems <- grep("^slot \"mixingFactor\"", problems, value = TRUE, invert = TRUE)
        if (length(problems)) stop(paste(problems, collapse = "; "), call. = FALSE)
    }
    process
}

# The arguments of a model constructor (frame `env` of `caller`), checked in
# place: the dates (the local volatility is asLocalVolFunction()'s). The
# process is the module's to check, with its own messages.
checkModelArguments <- function(name, caller, env) {
    stopIfMissing(name, caller, env)
    for (a in intersect(c("referenceDate", "endDate", "maturityDate"), names(formals(caller)))) {
        date <- checkDates(get(a, envir = env), a)
        refuseUnlessSingle(date, a, "a single date")
        assign(a, date, envir = env)
    }
}
