#' Calibrate one leverage table per underlying over the current future plan
#'
#' Calibrates an SLV model for every row of `underlyings` (one underlying per
#' row, with its Heston parameters and local volatility) and tabulates its
#' leverage into a portable [leverageTable()]. The rows are spread over the
#' current plan of the `future` framework, as [priceBook()] does; each result
#' is the table that calibrating that row alone gives. Wrapped in
#' `progressr::with_progress()`, the call shows a progress bar.
#'
#' @param underlyings a data frame, one underlying per row, with the columns
#'   `endDate` (last date of the calibration), `localVol` (a list column of
#'   local volatility functions of (t, s)), `spot`, `kappa`, `theta`, `sigma`,
#'   `rho`, `v0` and optionally `r` and `q` (numbers, or list columns of
#'   functions of t; 0 when absent) and `underlying` (the names of the
#'   result).
#' @param params the settings of the calibration, common to every row: a
#'   [HestonSLVFDMParams-class] object calibrates by Fokker-Planck finite
#'   differences ([HestonSLVFDMModel()]), a [HestonSLVMCParams-class] object
#'   by Monte Carlo ([HestonSLVMCModel()]).
#' @param times year fractions of the table; by default 26 equal steps from 0
#'   to each row's `endDate`.
#' @param moneyness spot levels of the table as multiples of each row's
#'   `spot`.
#' @param referenceDate valuation date of the calibration.
#' @param stopOnError `FALSE` (the default) calibrates every underlying that
#'   can be calibrated: one that fails gets `NA` in place of its table, its
#'   error message in the attribute "errors", and one warning gives the count.
#'   `TRUE` stops at the first failure.
#' @return A list of [leverageTable()] objects, one per row, named by
#'   `underlyings$underlying` when present; `NA` for an underlying that
#'   failed, with the attribute "errors" (a character vector, `NA` where the
#'   calibration succeeded).
#' @seealso [priceBook()], which takes such a list as its leverage.
#' @export
#' @examples
#' underlyings <- data.frame(underlying = c("ABC", "XYZ"), spot = c(100, 50),
#'                           kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5,
#'                           v0 = 0.04, endDate = Sys.Date() + 30)
#' underlyings$localVol <- list(function(t, s) 0.2, function(t, s) 0.25)
#' tables <- calibrateLeverageTables(underlyings,
#'                                   HestonSLVMCParams(nBins = 21, calibrationPaths = 1024),
#'                                   moneyness = c(0.8, 0.9, 1, 1.1, 1.2))
#' tables$XYZ
calibrateLeverageTables <- function(underlyings, params, times = NULL,
                                    moneyness = exp(seq(-1, 1, length.out = 41)),
                                    referenceDate = Sys.Date(), stopOnError = FALSE) {
    if (!is.data.frame(underlyings)) {
        stop("underlyings must be a data frame", call. = FALSE)
    }
    required <- c("endDate", "localVol", "spot", "kappa", "theta", "sigma", "rho", "v0")
    absent <- setdiff(required, names(underlyings))
    if (length(absent)) {
        stop(sprintf("underlyings needs the columns %s", paste(absent, collapse = ", ")),
             call. = FALSE)
    }
    model <- if (methods::is(params, "HestonSLVFDMParams")) "HestonSLVFDMModel" else
        if (methods::is(params, "HestonSLVMCParams")) "HestonSLVMCModel" else
        stop("params must be a HestonSLVFDMParams or a HestonSLVMCParams object",
             call. = FALSE)
    processes <- lapply(seq_len(nrow(underlyings)), function(i) {
        columns <- intersect(names(formals(HestonProcess)), names(underlyings))
        # a row that does not make a process fails alone, when it is calibrated
        tryCatch(do.call(HestonProcess, lapply(stats::setNames(nm = columns),
                                               function(column) underlyings[[column]][[i]])),
                 error = conditionMessage)
    })
    data <- list(underlyings = underlyings, processes = processes, model = model,
                 params = params, times = times, moneyness = moneyness,
                 referenceDate = referenceDate, stopOnError = stopOnError)
    results <- runOnPlan(chunkIndices(nrow(underlyings), 1), "calibrateRows", data,
                         nrow(underlyings))
    errors <- vapply(results, function(r) if (is.character(r)) r else NA_character_,
                     character(1))
    tables <- lapply(results, function(r) if (is.character(r)) NA else r)
    names(tables) <- underlyings$underlying
    warnOfFailedRows(errors, "underlyings")
    if (!all(is.na(errors))) attr(tables, "errors") <- stats::setNames(errors, names(tables))
    tables
}

# Calibrates and tabulates the rows `rows` of the underlyings in `data` (run
# by a worker).
calibrateRows <- function(rows, data, step) {
    lapply(rows, function(i) {
        endDate <- data$underlyings$endDate[[i]]
        times <- data$times
        if (is.null(times)) {
            times <- seq(0, yearFraction(data$referenceDate, endDate), length.out = 26)
        }
        table <- tryCatch({
            if (is.character(data$processes[[i]])) stop(data$processes[[i]], call. = FALSE)
            model <- do.call(data$model, list(data$referenceDate, endDate,
                                              data$underlyings$localVol[[i]],
                                              data$processes[[i]], data$params))
            leverageTable(model, times, data$processes[[i]]@spot * data$moneyness)
        }, error = function(e) {
            if (data$stopOnError) {
                stop(sprintf("underlying %d: %s", i, conditionMessage(e)), call. = FALSE)
            }
            conditionMessage(e)
        })
        step()
        table
    })
}
