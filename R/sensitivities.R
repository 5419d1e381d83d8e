#' Risk of a book by bumping the market and recalibrating
#'
#' Values a book of options on one underlying along the road its prices are
#' made on (implied volatility quotes, their local volatility, the SLV
#' calibration of the leverage, the pricers) and along that road with the spot
#' and the quoted volatilities bumped, and returns per trade the value and the
#' sensitivities that finite differences of these roads give. Under SLV,
#' vega, vanna and volga are no engine outputs: each bumped road builds its
#' local volatility from the bumped quotes and calibrates its leverage again.
#'
#' @section The figures and their bumps: With \eqn{h} = `spotBump` times the
#'   spot and \eqn{d} = `volBump`, and \eqn{V(i, j)} the value on the road
#'   with the spot moved by \eqn{i h} and every quoted volatility by
#'   \eqn{j d} (\eqn{i, j} in -1, 0, 1):
#'   * "value": \eqn{V(0, 0)};
#'   * "delta": \eqn{(V(1, 0) - V(-1, 0)) / (2 h)};
#'   * "gamma": \eqn{(V(1, 0) - 2 V(0, 0) + V(-1, 0)) / h^2};
#'   * "vega": \eqn{(V(0, 1) - V(0, -1)) / (2 d)}, the derivative of the
#'     value with respect to a parallel shift of the quoted volatilities, per
#'     unit of volatility (divide by 100 for the change per vol point);
#'   * "vanna": \eqn{(V(1, 1) + V(-1, -1) - V(1, 0) - V(-1, 0) - V(0, 1) -
#'     V(0, -1) + 2 V(0, 0)) / (2 h d)}, the change of delta with the
#'     volatilities (the seven-point difference: second order, like the
#'     difference of the four corners, and two roads cheaper);
#'   * "volga": \eqn{(V(0, 1) - 2 V(0, 0) + V(0, -1)) / d^2}, the change of
#'     vega with the volatilities.
#'
#'   Delta and gamma are sticky-strike figures for every product (the double
#'   no-touch and the forward-start included): the quotes stay at their
#'   strikes, the Heston parameters are held, and the local volatility and the
#'   leverage are rebuilt at the bumped spot. They therefore differ from the
#'   engine's delta of [hestonSLVOptionPricer()], which holds the leverage.
#'   With `vegaByMaturity = TRUE`, the vega of each quoted maturity bumps only
#'   the quotes of that maturity, as vega bumps all of them (two roads more
#'   per maturity); the bucketed vegas add up to about the parallel one.
#'
#' @section Roads: Seven roads (and two per quoted maturity with bucketed
#'   vega) are built over the current plan of the `future` framework, one
#'   future per road, as [calibrateLeverageTables()] calibrates underlyings:
#'   each builds its local volatility, calibrates its leverage and prices
#'   every trade under it, the calibrated model read natively as
#'   [priceBook()] reads it in one session. On a plan of at least as many
#'   workers as roads, the report takes about the time of one road.
#'   Wrapped in `progressr::with_progress()` the call reports each
#'   calibrated road and each priced trade of each road.
#'
#'   So that the differences are those of the market and not of the numerics,
#'   every road prices on the same grids (the finite-difference grids move
#'   with the spot, as a price at that spot would), and the Monte Carlo
#'   calibration and the forward-start pricer draw the same random numbers
#'   on every road (a fixed seed, a Sobol sequence started afresh). A
#'   tabulated leverage is not used: its fixed nodes, which the calibration's
#'   own spot grid moves across, roughly double the gamma of a vanilla on a
#'   1% bump. The pricers' grid error differs from road to road as the
#'   leverage does: on the default barrier grid the vega of a one-year
#'   single barrier measured with bumps of 0.5, 1 and 2 vol points spreads
#'   by some 3%, on 200 time steps, 200 spot and 100 variance points by
#'   0.6% (give such grids as columns of `trades`, see
#'   `bench/risk-report.R`). The calibration's own grid must resolve the
#'   bumps too: on a Fokker-Planck grid of 41 x 21 the two-month call of the
#'   example has a vega of 2.3, on 51 x 51 and on the default grid 16.5 (16.4
#'   under pure local volatility).
#'
#' @param trades the book: a data frame of options as [priceBook()] takes
#'   it (a column `pricer` names each row's pricer), all on the underlying of
#'   `hestonProcess`; no column `underlying`.
#' @param quotes the implied volatility quotes of the underlying, a data frame
#'   as [impliedVolQuotes()] makes.
#' @param hestonProcess a [HestonProcess-class] object: spot, rate curves,
#'   the Heston parameters and the mixing factor of the SLV calibration.
#' @param params the calibration of the leverage: a [HestonSLVFDMParams-class]
#'   object (Fokker-Planck) or a [HestonSLVMCParams-class] object (Monte
#'   Carlo); or `NULL` for pure local volatility, priced as
#'   [repricingReport()] does (the Heston parameters are then not used).
#' @param ... further arguments of the pricers, common to every trade (`tGrid`,
#'   `xGrid`, `vGrid`, `nPaths`, ...), as for [priceBook()].
#' @param referenceDate valuation date.
#' @param localVolSettings a named list of settings of
#'   [localVolFromImpliedVols()] (`method`, `calibrationType`, `nGridPoints`,
#'   ...) with which the local volatility of every road is built.
#' @param endDate last date of the calibrations; by default the last maturity
#'   of the trades.
#' @param spotBump relative spot bump: the spot moves by `spotBump` times
#'   itself up and down (1% by default).
#' @param volBump absolute bump of the quoted volatilities (0.01, one vol
#'   point, by default); it must be below the lowest quoted volatility.
#' @param vegaByMaturity `TRUE` adds the vega of each quoted maturity.
#' @param stopOnError as for [priceBook()]: `FALSE` gives a trade that fails
#'   on some road `NA` figures and its error in a column `error`; `TRUE`
#'   stops at the first failure. A road whose calibration fails is an error.
#' @return `trades` with the columns "value", "delta", "gamma", "vega",
#'   "vanna" and "volga" added (and "error" if a trade failed). With
#'   `vegaByMaturity`, the attribute "vegaByMaturity" holds a matrix, trades
#'   by quoted maturities, of the vega of each maturity. The attribute
#'   "roads" describes the roads: their name, spot, volatility bump, the
#'   maturity they bump (`NA` for all) and the seconds their calibration took.
#' @seealso [priceBook()], [mixingFactorFromQuotes()]
#' @export
#' @examples
#' today <- Sys.Date()
#' quotes <- impliedVolQuotes(today + rep(c(30, 91), each = 3),
#'                            rep(c(90, 100, 110), 2),
#'                            c(0.22, 0.2, 0.19, 0.215, 0.2, 0.19))
#' trades <- data.frame(pricer = c("hestonSLVOptionPricer",
#'                                 "hestonSLVDoubleNoTouchBarrierPricer"),
#'                      strike = c(100, NA), barrierLo = c(NA, 90),
#'                      barrierHi = c(NA, 110), maturityDate = today + 60)
#' process <- HestonProcess(kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5,
#'                          v0 = 0.04, mixingFactor = 0.5)
#' slvRisk(trades, quotes, process,
#'         HestonSLVFDMParams(xGrid = 51, vGrid = 51, tMaxStepsPerYear = 100),
#'         tGrid = 30, xGrid = 60, vGrid = 20)
slvRisk <- function(trades, quotes, hestonProcess, params = HestonSLVFDMParams(), ...,
                    referenceDate = Sys.Date(), localVolSettings = list(), endDate = NULL,
                    spotBump = 0.01, volBump = 0.01, vegaByMaturity = FALSE,
                    stopOnError = FALSE) {
    if (!is.data.frame(trades) || !nrow(trades)) {
        stop("trades must be a data frame with one option per row", call. = FALSE)
    }
    if (!is.null(trades$underlying)) {
        stop("trades must be of the one underlying of hestonProcess: drop the column underlying",
             call. = FALSE)
    }
    checkProcess(hestonProcess)
    referenceDate <- checkDates(referenceDate, "referenceDate")
    refuseUnlessSingle(referenceDate, "referenceDate", "a single date")
    quotes <- quotesArgument(quotes, NULL, NULL, referenceDate)
    model <- calibrationModel(params)
    checkLocalVolSettings(localVolSettings)
    checkBump(spotBump, "spotBump", 0.5)
    checkBump(volBump, "volBump", min(quotes$impliedVol))
    if (!isTRUE(vegaByMaturity) && !isFALSE(vegaByMaturity)) {
        stop("vegaByMaturity must be TRUE or FALSE", call. = FALSE)
    }
    common <- list(...)
    if (length(common) && (is.null(names(common)) || any(names(common) == ""))) {
        stop("the arguments in ... must be named", call. = FALSE)
    }
    pricers <- if (is.null(trades$pricer)) rep(defaultBookPricer, nrow(trades)) else
        as.character(trades$pricer)
    checkBookColumns(trades, pricers, c(names(common), "referenceDate"))
    endDate <- riskEndDate(endDate, trades, common)

    roads <- riskRoads(if (vegaByMaturity) unique(quotes$maturity))
    processes <- lapply(seq_len(nrow(roads)), function(i) {
        process <- hestonProcess
        process@spot <- hestonProcess@spot * (1 + roads$spot[i] * spotBump)
        process
    })
    common$referenceDate <- referenceDate
    data <- list(roads = roads, processes = processes, quotes = quotes, volBump = volBump,
                 model = model, params = params, localVolSettings = localVolSettings,
                 referenceDate = referenceDate, endDate = endDate, trades = trades,
                 pricers = pricers, common = common, stopOnError = stopOnError)
    results <- runOnPlan(chunkIndices(nrow(roads), 1), "riskRoadValues", data,
                         nrow(roads) * (1 + nrow(trades)))
    for (i in seq_along(results)) {
        if (!is.null(results[[i]]$failure)) {
            stop(sprintf("the road %s could not be built: %s", roads$road[i],
                         results[[i]]$failure), call. = FALSE)
        }
    }
    roads$seconds <- vapply(results, `[[`, numeric(1), "seconds")
    values <- vapply(results, `[[`, numeric(nrow(trades)), "values")
    values <- matrix(values, nrow(trades), nrow(roads), dimnames = list(NULL, roads$road))
    errors <- tradeErrors(lapply(results, `[[`, "errors"), roads$road)
    figures <- riskFigures(values, roads, hestonProcess@spot * spotBump, volBump)
    for (figure in names(figures$parallel)) trades[[figure]] <- figures$parallel[[figure]]
    if (any(!is.na(errors))) trades$error <- errors
    if (vegaByMaturity) attr(trades, "vegaByMaturity") <- figures$byMaturity
    attr(trades, "roads") <- roads
    trades
}

# The module class that calibrates with `params`; NULL for pure local
# volatility.
calibrationModel <- function(params) {
    if (is.null(params)) {
        return(NULL)
    }
    if (methods::is(params, "HestonSLVFDMParams")) {
        return("HestonSLVFDMModel")
    }
    if (methods::is(params, "HestonSLVMCParams")) {
        return("HestonSLVMCModel")
    }
    stop("params must be a HestonSLVFDMParams or a HestonSLVMCParams object, or NULL ",
         "for pure local volatility", call. = FALSE)
}

# Settings of localVolFromImpliedVols() other than the market it is given.
checkLocalVolSettings <- function(settings) {
    allowed <- setdiff(names(formals(localVolFromImpliedVols)),
                       c("referenceDate", "maturities", "strikes", "vols", "hestonProcess",
                         "spot", "r", "q"))
    if (!is.list(settings) || (length(settings) && is.null(names(settings)))) {
        stop("localVolSettings must be a named list", call. = FALSE)
    }
    unknown <- setdiff(names(settings), allowed)
    if (length(unknown)) {
        stop(sprintf("localVolSettings: %s is no setting of the local volatility; they are %s",
                     unknown[1], paste(allowed, collapse = ", ")), call. = FALSE)
    }
}

checkBump <- function(x, name, below) {
    if (!isNumber(x) || length(x) != 1 || !is.finite(x) || x <= 0 || x >= below) {
        refuseArgument(name, sprintf("a single number above 0 and below %s", format(below)), x)
    }
}

# The last maturity of the trades, or `endDate` checked.
riskEndDate <- function(endDate, trades, common) {
    if (!is.null(endDate)) {
        endDate <- checkDates(endDate, "endDate")
        refuseUnlessSingle(endDate, "endDate", "a single date")
        return(endDate)
    }
    maturities <- c(if (!is.null(trades$maturityDate)) checkDates(trades$maturityDate,
                                                                  "maturityDate"),
                    if (!is.null(common$maturityDate)) checkDates(common$maturityDate,
                                                                  "maturityDate"))
    if (!length(maturities) || all(is.na(maturities))) {
        stop("give endDate, or the trades' maturityDate", call. = FALSE)
    }
    max(maturities, na.rm = TRUE)
}

# The roads: the spot moved by `spot` bumps, the quoted volatilities by
# `vol` bumps, all of them or (`maturity`) those of one maturity.
riskRoads <- function(maturities = NULL) {
    grid <- data.frame(road = c("base", "spot+", "spot-", "vol+", "vol-", "spot+vol+",
                                "spot-vol-"),
                       spot = c(0, 1, -1, 0, 0, 1, -1),
                       vol = c(0, 0, 0, 1, -1, 1, -1),
                       maturity = as.Date(NA), stringsAsFactors = FALSE)
    if (!length(maturities)) {
        return(grid)
    }
    buckets <- data.frame(road = paste(rep(c("vol+", "vol-"), length(maturities)),
                                       format(rep(maturities, each = 2))),
                          spot = 0, vol = rep(c(1, -1), length(maturities)),
                          maturity = rep(maturities, each = 2), stringsAsFactors = FALSE)
    rbind(grid, buckets)
}

# Builds the roads `rows` of `data` and prices the trades on them (run by a
# worker): the bumped quotes' local volatility, the leverage calibrated to it
# (or, without a calibration, the local volatility itself under the pure
# local volatility process), the trades' values and errors. A road that
# cannot be built gives its message as "failure".
riskRoadValues <- function(rows, data, step) {
    lapply(rows, function(i) {
        started <- proc.time()[["elapsed"]]
        road <- data$roads[i, ]
        process <- data$processes[[i]]
        built <- tryCatch({
            quotes <- data$quotes
            bumped <- is.na(road$maturity) | quotes$maturity == road$maturity
            quotes$impliedVol[bumped] <- quotes$impliedVol[bumped] + road$vol * data$volBump
            surface <- do.call(localVolFromImpliedVols,
                               c(list(data$referenceDate, quotes, hestonProcess = process),
                                 data$localVolSettings))
            if (is.null(data$model)) {
                list(process = pureLocalVolProcess(process@spot, process@r, process@q),
                     leverage = surface$localVol)
            } else {
                model <- do.call(data$model, list(data$referenceDate, data$endDate,
                                                  surface$localVol, process, data$params))
                list(process = process, leverage = asLeverageFunction(model))
            }
        }, error = function(e) list(failure = conditionMessage(e)))
        step()
        if (!is.null(built$failure)) {
            return(built)
        }
        book <- list(book = data$trades, pricers = data$pricers, common = data$common,
                     stopOnError = data$stopOnError, underlyings = NULL,
                     hestonProcess = list(built$process), leverage = list(built$leverage))
        priced <- priceBookRows(seq_len(nrow(data$trades)), book, step)
        list(values = vapply(priced, function(r)
                 if (is.null(r$value)) NA_real_ else as.numeric(r$value), numeric(1)),
             errors = vapply(priced, function(r)
                 if (is.null(r$error)) NA_character_ else r$error, character(1)),
             seconds = proc.time()[["elapsed"]] - started)
    })
}

# Each trade's first error on the roads (one vector of errors per road),
# naming its road, with one warning giving the count.
tradeErrors <- function(roadErrors, roadNames) {
    failed <- do.call(cbind, roadErrors)
    errors <- rep(NA_character_, nrow(failed))
    for (i in which(rowSums(!is.na(failed)) > 0)) {
        j <- which(!is.na(failed[i, ]))[1]
        errors[i] <- sprintf("road %s: %s", roadNames[j], failed[i, j])
    }
    warnOfFailedRows(errors, "trades")
    errors
}

# The figures of the road values (trades by roads) by central differences,
# with the spot bump `h` (absolute) and the volatility bump `d`.
riskFigures <- function(values, roads, h, d) {
    v <- function(spot, vol) values[, roads$road[roads$spot == spot & roads$vol == vol &
                                                 is.na(roads$maturity)]]
    parallel <- list(value = v(0, 0),
                     delta = (v(1, 0) - v(-1, 0)) / (2 * h),
                     gamma = (v(1, 0) - 2 * v(0, 0) + v(-1, 0)) / h^2,
                     vega = (v(0, 1) - v(0, -1)) / (2 * d),
                     vanna = (v(1, 1) + v(-1, -1) - v(1, 0) - v(-1, 0) - v(0, 1) -
                              v(0, -1) + 2 * v(0, 0)) / (2 * h * d),
                     volga = (v(0, 1) - 2 * v(0, 0) + v(0, -1)) / d^2)
    maturities <- unique(roads$maturity[!is.na(roads$maturity)])
    byMaturity <- vapply(seq_along(maturities), function(k) {
        road <- function(vol) roads$road[which(roads$maturity == maturities[k] &
                                               roads$vol == vol)]
        (values[, road(1)] - values[, road(-1)]) / (2 * d)
    }, numeric(nrow(values)))
    byMaturity <- matrix(byMaturity, nrow(values), length(maturities),
                         dimnames = list(NULL, format(maturities)))
    list(parallel = parallel, byMaturity = byMaturity)
}
