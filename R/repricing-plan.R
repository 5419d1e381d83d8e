# The finite-difference repricing of a report's quotes, over the current
# `future` plan as books are priced (R/plan-runner.R) when the leverage can
# travel to other R processes: a function of the package's data (a
# calibrated model's comes as its calibrated grid) or one of the user's own.
# A module object's bound method or a surface of a module instance lives in
# this session only, and is priced here.
finiteDifferenceVols <- function(pricing, quotes, optionType, grid) {
    n <- nrow(quotes)
    if (n == 0) {
        return(list(vol = numeric(0), failure = character(0)))
    }
    data <- list(referenceDate = pricing$referenceDate, quotes = quotes,
                 optionType = optionType, hestonProcess = pricing$hestonProcess,
                 leverage = pricing$leverage, grid = grid)
    travels <- is.function(pricing$leverage) &&
        !inherits(pricing$leverage, c("modelLeverage", "refMethodDef")) &&
        !isLivePointerKind(attr(pricing$leverage, "skarvelData"))
    priced <- if (travels) runOnPlan(chunkIndices(n), "repriceQuoteRows", data, n) else
        repriceQuoteRows(seq_len(n), data, progressr::progressor(steps = n))
    list(vol = vapply(priced, `[[`, numeric(1), "vol"),
         failure = vapply(priced, `[[`, character(1), "failure"))
}

# The implied volatilities of the options of the quotes `rows` (run by a
# worker).
repriceQuoteRows <- function(rows, data, step) {
    quotes <- data$quotes
    grid <- data$grid
    lapply(rows, function(i) {
        t <- yearFraction(data$referenceDate, quotes$maturity[i])
        priced <- tryCatch(
            hestonSLVOptionPricer(data$referenceDate, quotes$strike[i], data$optionType[i],
                                  "EUROPEAN", quotes$maturity[i], data$hestonProcess,
                                  data$leverage,
                                  max(minTimeSteps, ceiling(grid$tGridPerYear * t)),
                                  grid$xGrid, grid$vGrid, grid$dampingSteps, grid$fdmScheme),
            error = function(e) e)
        step()
        if (inherits(priced, "error")) {
            return(list(vol = NaN, failure = conditionMessage(priced)))
        }
        list(vol = as.numeric(priced$impliedVol), failure = NA_character_)
    })
}
