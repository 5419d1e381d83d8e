# Pricing of one option or of a table of options with one module function.
#
# A pricer with named arguments and defaults calls
#     priceOptions("<pricer>", sys.function(), environment())
# where its formals are the native function's arguments in their order and
# pricerTable[["<pricer>"]] says which native function it calls and which of
# its arguments are vectorised.
# Every argument is evaluated (missing ones without default are an R error
# naming them) and checked (R/checks.R), a leverage argument is turned into a
# function of (t, s) once, and the arguments named in `vectorised` may hold
# several values: they are recycled to a common length n, each of them of
# length 1 or n. The result is a data frame of class "optionPrices" with one
# row per option: the vectorised inputs, then the module's results. A row with
# an NA input is not priced: its results are NA, and one warning names the
# rows.
priceOptions <- function(pricer, caller, env) {
    entry <- pricerTable[[pricer]]
    name <- if (is.null(entry$module)) pricer else entry$module
    vectorised <- entry$vectorised
    stopIfMissing(pricer, caller, env)
    arguments <- lapply(stats::setNames(nm = names(formals(caller))),
                        function(a) eval(as.name(a), env))
    sizes <- lengths(arguments[vectorised])
    n <- max(sizes)
    if (any(sizes == 0) || any(sizes != 1 & sizes != n)) {
        stop(sprintf("%s, %s: each must have length 1 or the same length (got %s)",
                     name, paste(vectorised, collapse = ", "),
                     paste(sizes, collapse = ", ")), call. = FALSE)
    }
    arguments[vectorised] <- lapply(arguments[vectorised], rep_len, length.out = n)
    arguments <- forgiveWords(arguments)
    if (entry$moduleChecks) askModuleChecks(entry$module, arguments, vectorised)
    refuseVectorsOfScalars(arguments, vectorised)
    arguments <- checkPricerArguments(entry, arguments, vectorised)
    if (entry$byMaturity) arguments <- gridsByMaturity(arguments)
    if (!is.null(arguments$leverageFct)) {
        checkLeverageMarket(arguments$leverageFct, arguments$referenceDate,
                            arguments$hestonProcess)
    }
    absent <- Reduce(`|`, lapply(arguments[vectorised], is.na))
    warnOfMissingRows(absent, arguments[vectorised])
    warnOfExpiry(arguments$maturityDate, arguments$referenceDate, absent)
    inputs <- arguments[vectorised]
    # A grid chosen by maturity (one per row) is passed on as the inputs are.
    byRow <- c(vectorised, intersect(c("tGrid", "xGrid"),
                                     names(which(lengths(arguments) > 1))))
    results <- valuedOn(arguments$referenceDate, lapply(seq_len(n), function(i) {
        if (absent[i]) {
            return(NULL)
        }
        arguments[byRow] <- lapply(arguments[byRow], `[`, i)
        invokePricer(entry, arguments)
    }))
    entries <- names(results[[which(!absent)[1]]])
    columns <- lapply(stats::setNames(nm = entries), function(column)
        vapply(results, function(r) if (is.null(r)) NA_real_ else r[[column]], numeric(1)))
    prices <- structure(data.frame(inputs, columns, stringsAsFactors = FALSE),
                        class = c("optionPrices", "data.frame"), resultColumns = entries)
    if (entry$byMaturity) warnOfVanillaGridErrors(prices, arguments)
    prices
}

# Rows of NA inputs are left out, with one warning; if every row is, there is
# nothing to price.
warnOfMissingRows <- function(absent, inputs) {
    if (!any(absent)) {
        return(invisible())
    }
    which <- names(inputs)[vapply(inputs, function(x) any(is.na(x)), logical(1))]
    if (all(absent)) {
        stop(sprintf("%s %s NA: there is no option to price",
                     paste(which, collapse = ", "), if (length(which) > 1) "are" else "is"),
             call. = FALSE)
    }
    warning(sprintf("NA in %s%s: those results are NA", paste(which, collapse = ", "),
                    rowsText(which(absent), length(absent))), call. = FALSE)
}

# An option whose maturity is not after the reference date is expired: it
# prices at 0 (its implied volatility NaN).
warnOfExpiry <- function(maturity, referenceDate, absent) {
    expired <- which(!absent & !is.na(maturity) & maturity <= referenceDate)
    if (length(expired)) {
        warning(sprintf("maturityDate %s is not after referenceDate %s%s: expired, priced at 0",
                        valueText(unique(maturity[expired])), format(referenceDate),
                        rowsText(expired, length(maturity))), call. = FALSE)
    }
}

# The checks of every argument the pricer of table entry `entry` takes, by kind; dates
# become `Date`s and the leverage a function of (t, s).
checkPricerArguments <- function(entry, arguments, vectorised) {
    for (a in intersect(names(arguments), c("referenceDate", "maturityDate", "resetDate"))) {
        arguments[[a]] <- checkDates(arguments[[a]], a)
        if (!a %in% vectorised) refuseUnlessSingle(arguments[[a]], a, "a single date")
    }
    checkPricerDates(arguments)
    for (a in intersect(names(arguments), c("barrier", "barrierLo", "barrierHi", "spot",
                                            "moneyness"))) {
        arguments[[a]] <- checkLevels(arguments[[a]], a)
    }
    if (!is.null(arguments$moneyness)) warnOfStrikeLikeMoneyness(arguments$moneyness)
    for (a in intersect(names(arguments), c("strike", "rebate"))) {
        arguments[[a]] <- checkLevels(arguments[[a]], a, zero = TRUE)
    }
    for (a in setdiff(intersect(names(arguments), c("spot", "rebate", "volatility")),
                      vectorised)) {
        refuseUnlessSingle(arguments[[a]], a, "a single number")
    }
    if (!is.null(arguments$volatility)) {
        arguments$volatility <- checkVolatilities(arguments$volatility, "volatility")
    }
    for (a in intersect(names(arguments), c("dividendYield", "riskFreeRate"))) {
        checkRate(arguments[[a]], a)
    }
    touch <- entry$words == "touch"
    if (touch) checkTouchWords(arguments) else checkWords(arguments, entry$moduleChecks)
    if (!is.null(entry$minimumGrids)) checkGrids(arguments, entry)
    if (!is.null(arguments$nPaths)) checkCount(arguments$nPaths, "nPaths")
    if (!is.null(arguments$threads)) {
        arguments$threads <- checkCount(arguments$threads, "threads", 1, maximum = maxThreads)
    }
    if (!is.null(arguments$hestonProcess)) checkProcess(arguments$hestonProcess)
    if (!is.null(arguments$leverageFct)) {
        arguments$leverageFct <- checkSurface(arguments$leverageFct, "leverageFct")
    }
    if (touch) checkTouchBarriers(arguments) else checkBarriersAgainstSpot(arguments)
    arguments
}

# The option words of the library (vocabulary()), refused with its texts, in
# the module's order (the payoff before the option type); in a call of several
# options, outside the module's own names, with the rows.
optionWordArguments <- c("exerciseType", "payoffType", "optionType", "barrierType")

checkWords <- function(arguments, asModule) {
    for (a in intersect(optionWordArguments, names(arguments))) {
        x <- arguments[[a]]
        table <- vocabulary(if (a == "barrierType" && !is.null(arguments$barrierLo))
                                "doubleBarrierType" else a)
        words <- table$words
        bad <- !is.na(x) & !toupper(x) %in% words
        if (!is.character(x)) stopAsModule(table$unknown)
        if (any(bad) && asModule) stopAsModule(table$unknown)
        if (any(bad)) {
            stopAsModule(sprintf("%s: %s %s is not one of %s (in any case)%s",
                                 table$unknown, a, valueText(unique(x[bad])),
                                 paste0("\"", words, "\"", collapse = ", "),
                                 rowsText(which(bad), length(x))))
        }
    }
    scheme <- arguments$fdmScheme
    schemes <- vocabulary("fdmScheme")
    if (is.character(scheme) && length(scheme) == 1 && !scheme %in% schemes$words) {
        stopAsModule(sprintf("%s: fdmScheme %s is not one of %s (in any case)", schemes$unknown,
                             valueText(scheme),
                             paste0("\"", schemes$words, "\"", collapse = ", ")))
    }
}

# The checks that the module's function `module` makes before it prices (its
# argument conversions, then its words, process and times), asked of it for
# each option to be priced: a call that the module refuses gets the module's
# error from the named function, before the named function's own checks.
# Dates are the named function's to read, in more forms than the module's;
# the module checks those that read as one date. The leverage, which the named
# function turns into a function, and arguments of its own are not the
# module's.
askModuleChecks <- function(module, arguments, vectorised) {
    priced <- which(!Reduce(`|`, lapply(arguments[vectorised], is.na)))
    for (a in intersect(names(arguments), c("referenceDate", "resetDate", "maturityDate"))) {
        date <- tryCatch(checkDates(arguments[[a]], a), error = function(e) NULL)
        one <- a %in% vectorised || (length(date) == 1 && !is.na(date))
        arguments[a] <- list(if (one) date)
    }
    arguments$leverageFct <- NULL
    for (i in priced) {
        row <- arguments
        row[vectorised] <- lapply(arguments[vectorised], `[`, i)
        .Call("Skarvel_checkModuleArguments", module, row, PACKAGE = "Skarvel")
    }
}

# The error the module raises for `message`, of the module's classes.
stopAsModule <- function(message, class = "Rcpp::exception") {
    stop(structure(class = c(class, "C++Error", "error", "condition"),
                   list(message = message, call = NULL, cppstack = NULL)))
}

# A single barrier on the wrong side of the spot, or a spot outside two
# barriers, has knocked out (or in) before the first time step: QuantLib's
# grids then fail with an interpolation error or price nonsense.
checkBarriersAgainstSpot <- function(arguments) {
    spot <- if (!is.null(arguments$spot)) arguments$spot else arguments$hestonProcess@spot
    if (!is.null(arguments$barrier)) {
        kind <- toupper(rep_len(arguments$barrierType, length(arguments$barrier)))
        down <- startsWith(kind, "DOWN")
        crossed <- which(!is.na(arguments$barrier) & !is.na(kind) &
                         ifelse(down, arguments$barrier >= spot, arguments$barrier <= spot))
        if (length(crossed)) {
            i <- crossed[1]
            stop(sprintf("a %s barrier of %s is at or %s the spot %s: the option is %s at the start%s",
                         tolower(sub("(DOWN|UP)(IN|OUT)", "\\1-and-\\2", kind[i])),
                         format(arguments$barrier[i]), if (down[i]) "above" else "below",
                         format(spot), if (endsWith(kind[i], "OUT")) "knocked out" else
                             "knocked in (price it as a vanilla option)",
                         rowsText(crossed, length(kind))), call. = FALSE)
        }
    }
    if (!is.null(arguments$barrierLo)) {
        lo <- arguments$barrierLo
        hi <- arguments$barrierHi
        n <- max(length(lo), length(hi))
        crossed <- which(!is.na(lo) & !is.na(hi) & rep_len(lo >= hi, n))
        if (length(crossed)) {
            stop(sprintf("barrierLo must be below barrierHi, not %s and %s%s",
                         format(rep_len(lo, n)[crossed[1]]), format(rep_len(hi, n)[crossed[1]]),
                         rowsText(crossed, n)), call. = FALSE)
        }
        outside <- which(!is.na(lo) & !is.na(hi) & (spot <= lo | spot >= hi))
        if (length(outside) && toupper(arguments$barrierType) == "KNOCKOUT") {
            stop(sprintf("the spot %s is not between barrierLo %s and barrierHi %s: the option is knocked out at the start%s",
                         format(spot), format(rep_len(lo, n)[outside[1]]),
                         format(rep_len(hi, n)[outside[1]]), rowsText(outside, n)),
                 call. = FALSE)
        }
    }
}

#' @export
print.optionPrices <- function(x, ...) {
    results <- attr(x, "resultColumns")
    inputs <- setdiff(names(x), results)
    if (is.null(results) || !all(results %in% names(x))) {
        return(NextMethod())
    }
    varying <- inputs[vapply(x[inputs], function(column) length(unique(column)) > 1,
                             logical(1))]
    print(as.data.frame(unclass(x)[c(varying, results)], stringsAsFactors = FALSE,
                        optional = TRUE), ...)
    invisible(x)
}
