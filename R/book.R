#' Price a book of options over the current future plan
#'
#' Prices every row of `book`, a data frame with one option per row, and
#' returns the book with the pricers' results added as columns. The rows are
#' spread in chunks over the current plan of the `future` framework: by
#' default (`future::plan(sequential)`) they are priced one after the other in
#' this session; `future::plan(multisession, workers = 4)` prices them on four
#' local R processes, `future::plan(cluster, workers = c("host1", "host2"))` on
#' other machines. Every plan gives the same numbers. Wrapped in
#' `progressr::with_progress()`, the call shows a progress bar.
#'
#' The columns of `book` are named like the arguments of the pricers, such as
#' `strike`, `optionType`, `exerciseType` and `maturityDate` (a `Date`
#' column) for [hestonSLVOptionPricer()]. An optional column `pricer` names
#' the pricer of each row (any pricer function of this package:
#' "hestonSLVOptionPricer", "hestonSLVBarrierPricer", ...; by default
#' "hestonSLVOptionPricer"); a cell that is `NA` is left out of the call, so a
#' book can mix pricers whose arguments differ. A column whose name matches an
#' argument but for case or punctuation (`OptionType`, `maturity_date`) is
#' refused, naming the argument: it would otherwise pass through while every
#' row took the argument's default. Arguments common to the whole
#' book (the grid, the scheme) go in `...`; `referenceDate`, `hestonProcess`
#' and `leverage` are given once, or per underlying: with a column
#' `underlying` in the book, `hestonProcess` and `leverage` may be lists
#' named by the underlyings.
#'
#' Workers are other R processes, which a calibrated model (an external
#' pointer into this session) cannot reach. A model given as the leverage
#' (or its bound method `model$leverageFunction`) is calibrated first and
#' sent as its calibrated leverage grid, which prices to the same numbers as
#' the model itself on every plan; with `leverageGrid` it is tabulated on
#' that grid into a [leverageTable()] instead. A leverage table, an R
#' function (sent to the workers as a closure) or a number travel as they
#' are. Workers find this
#' package through the library paths of this session, which they prepend to
#' theirs, and run QuantLib on one thread each.
#'
#' @param book a data frame of option terms, one row per option.
#' @param hestonProcess a [HestonProcess-class] object, or a list of them
#'   named by the values of `book$underlying`.
#' @param leverage the leverage of every option: anything
#'   [asLeverageFunction()] accepts, or a list of them named by underlying.
#' @param ... further arguments of the pricers, common to every row (`tGrid`,
#'   `xGrid`, `vGrid`, `dampingSteps`, `fdmScheme`, `rebate`, ...). Given for
#'   a pricer that does not take them, they are left out of its call.
#' @param referenceDate valuation date of the whole book.
#' @param leverageGrid `list(times = , spots = )`: a grid on which to
#'   tabulate a calibrated model given as a leverage (see [leverageTable()]);
#'   `NULL` sends the model's own calibrated grid.
#' @param chunkSize rows priced by one future, dealt out in turn (the first
#'   chunk takes rows 1, 1 + k, 1 + 2k, ... of a book split into k chunks);
#'   by default one chunk per worker of the current plan.
#' @param stopOnError `FALSE` (the default) prices every row that can be
#'   priced: a row that fails (an error of its pricer, or a list cell holding
#'   several values) gets `NA` results and its error message in a column
#'   `error`, and one warning gives the count. `TRUE` stops at the first
#'   failure with an error naming the row. Anything else is refused before
#'   anything is priced.
#' @return `book` with the results of the pricers added as columns ("value",
#'   "delta", "gamma", "theta", "impliedVol" for the vanilla pricer), `NA`
#'   where a row's pricer gives no such result; and, if a row failed, the
#'   column `error` (`NA` for the rows that were priced). Columns that are
#'   no argument of any pricer (a trade identifier, a desk) pass through
#'   unchanged.
#' @seealso [calibrateLeverageTables()] to calibrate one leverage per
#'   underlying over the same plan.
#' @export
#' @examples
#' book <- data.frame(strike = c(90, 100, 110, 100),
#'                    optionType = c("PUT", "CALL", "CALL", "PUT"),
#'                    maturityDate = Sys.Date() + c(91, 91, 182, 365))
#' priceBook(book, HestonProcess(r = 0.02), leverage = 1, xGrid = 50, vGrid = 25)
#' \dontrun{
#' future::plan(future::multisession, workers = 4)
#' progressr::with_progress(priceBook(book, HestonProcess(), leverage = 1))
#' }
priceBook <- function(book, hestonProcess, leverage = 1, ..., referenceDate = Sys.Date(),
                      leverageGrid = NULL, chunkSize = NULL, stopOnError = FALSE) {
    if (!is.data.frame(book)) stop("book must be a data frame", call. = FALSE)
    if (!is.logical(stopOnError) || length(stopOnError) != 1 || is.na(stopOnError)) {
        stop(sprintf("stopOnError must be TRUE or FALSE, not %s", valueText(stopOnError)),
             call. = FALSE)
    }
    common <- list(...)
    if (length(common) && (is.null(names(common)) || any(names(common) == ""))) {
        stop("the arguments in ... must be named", call. = FALSE)
    }
    common$referenceDate <- referenceDate
    pricers <- if (is.null(book$pricer)) rep(defaultBookPricer, nrow(book)) else
        as.character(book$pricer)
    checkBookColumns(book, pricers, names(common))
    underlyings <- bookUnderlyings(book)
    data <- list(book = book, pricers = pricers, common = common, stopOnError = stopOnError,
                 underlyings = underlyings,
                 hestonProcess = lapply(perUnderlying(hestonProcess, underlyings,
                                                      "hestonProcess"), checkProcess),
                 leverage = lapply(perUnderlying(leverage, underlyings, "leverage"),
                                   portableLeverage, grid = leverageGrid))
    results <- runOnPlan(chunkIndices(nrow(book), chunkSize), "priceBookRows", data,
                         nrow(book))
    entries <- unique(unlist(lapply(results, names)))
    for (entry in setdiff(entries, "error")) {
        book[[entry]] <- vapply(results, function(r)
            if (is.null(r[[entry]])) NA_real_ else as.numeric(r[[entry]]), numeric(1))
    }
    errors <- vapply(results, function(r) if (is.null(r$error)) NA_character_ else r$error,
                     character(1))
    warnOfFailedRows(errors, "rows of the book")
    if (any(!is.na(errors))) book$error <- errors
    book
}

defaultBookPricer <- "hestonSLVOptionPricer"

# Columns that say which pricer and which underlying, not pricer arguments.
bookKeyColumns <- c("pricer", "underlying")

# Refuses an unknown pricer, and a column that is an argument of some pricer
# but not of the pricer of a row where it holds a value, or that ... or
# referenceDate also gives. Columns that no pricer takes (a trade identifier,
# a desk) pass through to the result.
checkBookColumns <- function(book, pricers, commonNames) {
    known <- exportedPricers()
    unknown <- setdiff(pricers, known)
    if (length(unknown)) {
        stop(sprintf("unknown pricer %s; the pricers are %s", unknown[1],
                     paste(sort(known), collapse = ", ")), call. = FALSE)
    }
    columns <- bookArgumentColumns(book)
    refuseMisspelledColumns(setdiff(names(book), c(columns, bookKeyColumns)))
    twice <- intersect(columns, c(commonNames, "hestonProcess", "leverageFct"))
    if (length(twice)) {
        stop(sprintf("%s is given both as a column of the book and as an argument",
                     twice[1]), call. = FALSE)
    }
    for (pricer in unique(pricers)) {
        rows <- pricers == pricer
        used <- columns[vapply(columns, function(column)
            !all(is.na(book[[column]][rows])), logical(1))]
        stray <- setdiff(used, names(formals(pricer)))
        if (length(stray)) {
            stop(sprintf("column %s is not an argument of %s (row %d)", stray[1], pricer,
                         which(rows & !is.na(book[[stray[1]]]))[1]), call. = FALSE)
        }
    }
}

# A column that matches a pricer's argument but for case or punctuation
# (`OptionType`, `maturity_date`) would pass through unpriced while every row
# took the argument's default.
refuseMisspelledColumns <- function(columns) {
    arguments <- c(unique(unlist(lapply(exportedPricers(), function(p) names(formals(p))))),
                   bookKeyColumns)
    key <- function(x) tolower(gsub("[^[:alnum:]]", "", x))
    near <- match(key(columns), key(arguments))
    i <- which(!is.na(near))[1]
    if (!is.na(i)) {
        stop(sprintf("column %s of the book is not a column the book reads: did you mean %s?",
                     columns[i], arguments[near[i]]), call. = FALSE)
    }
}

# The columns of the book that are arguments of some pricer.
bookArgumentColumns <- function(book) {
    arguments <- unique(unlist(lapply(exportedPricers(), function(p) names(formals(p)))))
    setdiff(intersect(names(book), arguments), bookKeyColumns)
}

# The underlying of each row, or NULL for a book of one underlying.
bookUnderlyings <- function(book) {
    if (is.null(book$underlying)) {
        return(NULL)
    }
    underlyings <- as.character(book$underlying)
    if (anyNA(underlyings)) {
        stop(sprintf("row %d has no underlying", which(is.na(underlyings))[1]),
             call. = FALSE)
    }
    underlyings
}

# `x` for each underlying of the book: the same object for all, or the
# elements of a list named by underlying. Without underlyings, a list of one
# element per book.
perUnderlying <- function(x, underlyings, argument) {
    single <- !is.list(x) || is.object(x)
    if (is.null(underlyings)) {
        if (!single) {
            stop(sprintf("%s is a list: the book needs a column underlying to choose from it",
                         argument), call. = FALSE)
        }
        return(list(x))
    }
    names <- unique(underlyings)
    if (single) {
        return(stats::setNames(rep(list(x), length(names)), names))
    }
    absent <- setdiff(names, names(x))
    if (length(absent)) {
        stop(sprintf("%s has no element for underlying %s", argument, absent[1]),
             call. = FALSE)
    }
    x[names]
}

# A leverage that other R processes can use: a calibrated model, or a
# model's leverage or method bound in a variable (which stand for an object
# of this session), becomes a leverageTable on `grid`, or without a grid its
# own calibrated grid; another object with a leverageFunction method needs
# the grid; anything else is checked and kept as it is.
portableLeverage <- function(leverage, grid) {
    isModel <- inherits(leverage, c("modelLeverage", "refMethodDef")) ||
        (!is.function(leverage) && !inherits(leverage, "leverageTable") &&
         (is.environment(leverage) || is.list(leverage)))
    if (!isModel) {
        asLeverageFunction(leverage)
        return(leverage)
    }
    if (is.null(grid)) {
        calibrated <- portableModelLeverage(leverage)
        if (!is.null(calibrated)) {
            return(calibrated)
        }
        stop("a calibrated model cannot be sent to other R processes: give ",
             "leverageGrid = list(times = , spots = ) to tabulate it, or pass ",
             "leverageTable(model, times, spots)", call. = FALSE)
    }
    leverageTable(leverage, grid$times, grid$spots)
}

# Prices the rows `rows` of the book in `data` (run by a worker).
priceBookRows <- function(rows, data, step) {
    leverage <- lapply(data$leverage, asLeverageFunction)
    key <- function(i) if (is.null(data$underlyings)) 1 else data$underlyings[i]
    columns <- bookArgumentColumns(data$book)
    # Factor cells (expand.grid makes them) are passed as their labels.
    cell <- function(column, i) {
        value <- column[[i]]
        if (is.factor(value)) as.character(value) else value
    }
    lapply(rows, function(i) {
        pricer <- data$pricers[i]
        terms <- lapply(data$book[columns], cell, i)
        terms <- terms[!vapply(terms, function(v) length(v) == 1 && is.na(v), logical(1))]
        several <- names(terms)[lengths(terms) != 1]
        if (length(several)) {
            return(failedBookRow(i, pricer, sprintf(
                "%s holds %d values: a row of the book is one option", several[1],
                length(terms[[several[1]]])), data$stopOnError, step))
        }
        arguments <- c(terms, data$common,
                       list(hestonProcess = data$hestonProcess[[key(i)]],
                            leverageFct = leverage[[key(i)]]))
        arguments <- arguments[names(arguments) %in% names(formals(pricer))]
        result <- tryCatch(resultsOf(do.call(pricer, arguments)), error = function(e) e)
        if (!inherits(result, "error") && any(lengths(result) != 1)) {
            result <- simpleError("the row priced several options: a row of the book is one option")
        }
        if (inherits(result, "error")) {
            return(failedBookRow(i, pricer, conditionMessage(result), data$stopOnError, step))
        }
        step()
        result
    })
}

# The result of row `i` of the book that failed with `message`, or the error
# that stops the book.
failedBookRow <- function(i, pricer, message, stopOnError, step) {
    if (stopOnError) {
        stop(sprintf("row %d (%s): %s", i, pricer, message), call. = FALSE)
    }
    step()
    list(error = message)
}

# The results of a pricer's call, without its inputs: a list of numbers.
resultsOf <- function(prices) {
    if (inherits(prices, "optionPrices")) {
        return(as.list(unclass(prices)[attr(prices, "resultColumns")]))
    }
    prices
}
