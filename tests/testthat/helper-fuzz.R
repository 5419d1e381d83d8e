# The fuzz cases: every entry point of the package (the module's functions,
# constructors and methods through the package's R names, the raw module
# object, and the other exported R functions) called with one argument
# replaced by a wrong value, plus cases that combine arguments (barriers on
# the wrong side, dampingSteps above tGrid, expired or out-of-range dates).
#
# A case is list(name, quick, run): `run` is a function of no arguments. The
# cases are regenerated, in the same order, in every child process that runs
# them (fuzzOutcomes), so that nothing but indices crosses the process
# boundary. Needs helper-market.R and helper-models.R.

# Wrong values by kind of argument. `quick` marks those the test suite runs.
fuzzValues <- function() {
    day <- today()
    common <- list(
        "NULL" = list(NULL, TRUE), "list()" = list(list(), FALSE),
        "a function" = list(function(t) 1, FALSE), "an environment" = list(new.env(), FALSE))
    list(
        date = c(common, list(
            "NA date" = list(as.Date(NA), TRUE),
            "NA number" = list(NA_real_, FALSE), "NaN" = list(NaN, TRUE),
            "Inf" = list(Inf, TRUE), "-Inf" = list(-Inf, FALSE),
            "a string" = list("2030-01-01", TRUE),
            "two dates" = list(day + 0:1, TRUE), "no date" = list(as.Date(character()), FALSE),
            "1900-12-31" = list(as.Date("1900-12-31"), TRUE),
            "2200-01-01" = list(as.Date("2200-01-01"), TRUE),
            "serial 1e9" = list(1e9, FALSE), "serial -1e9" = list(-1e9, FALSE),
            "fractional serial" = list(unclass(day) + 0.5, FALSE),
            "a year ago" = list(day - 365, TRUE), "a POSIXct" = list(Sys.time(), FALSE))),
        number = c(common, list(
            "NA" = list(NA_real_, TRUE), "NaN" = list(NaN, TRUE), "Inf" = list(Inf, TRUE),
            "-Inf" = list(-Inf, FALSE), "-1" = list(-1, TRUE), "0" = list(0, TRUE),
            "1e308" = list(1e308, FALSE), "1e-308" = list(1e-308, FALSE),
            "a string" = list("100", TRUE), "two numbers" = list(c(100, 101), TRUE),
            "numeric(0)" = list(numeric(), FALSE), "TRUE" = list(TRUE, FALSE),
            "a long vector" = list(1:2^31, TRUE),
            "NA logical" = list(NA, FALSE), "a complex" = list(1i, FALSE),
            "list(100)" = list(list(100), FALSE), "an integer" = list(100L, FALSE))),
        count = c(common, list(
            "NA" = list(NA_real_, TRUE), "NaN" = list(NaN, TRUE), "Inf" = list(Inf, TRUE),
            "-1" = list(-1, TRUE), "0" = list(0, TRUE), "1" = list(1, TRUE),
            "2" = list(2, TRUE), "3" = list(3, TRUE), "1.5" = list(1.5, FALSE),
            "2^32" = list(2^32, TRUE), "5e9" = list(5e9, FALSE), "-1e10" = list(-1e10, FALSE),
            "NA integer" = list(NA_integer_, FALSE), "a string" = list("3", TRUE),
            "two counts" = list(c(3, 4), TRUE), "numeric(0)" = list(numeric(), FALSE),
            "a long vector" = list(1:2^31, TRUE))),
        string = c(common, list(
            "NA" = list(NA_character_, TRUE), "empty" = list("", TRUE),
            "lower case" = list("call", FALSE), "nonsense" = list("nonsense", TRUE),
            "a number" = list(1, TRUE), "two strings" = list(c("CALL", "PUT"), TRUE),
            "character(0)" = list(character(), FALSE), "a factor" = list(factor("CALL"), FALSE),
            "a long vector" = list(as.character(1:2^31), TRUE),
            "an embedded NUL-free long string" = list(strrep("x", 1e5), FALSE))),
        process = c(common, list(
            "a number" = list(1, TRUE), "S4 of another class" = list(notAHestonProcess(), TRUE),
            "NA spot" = list(hestonProcess(spot = NA_real_), TRUE),
            "NaN spot" = list(hestonProcess(spot = NaN), TRUE),
            "zero spot" = list(hestonProcess(spot = 0), TRUE),
            "Inf spot" = list(hestonProcess(spot = Inf), FALSE),
            "two spots" = list(hestonProcess(spot = c(100, 101)), TRUE),
            "a long spot" = list(hestonProcess(spot = 1:2^31), TRUE),
            "no kappa" = list(hestonProcess(kappa = numeric()), TRUE),
            "negative kappa" = list(hestonProcess(kappa = -1), FALSE),
            "NaN theta" = list(hestonProcess(theta = NaN), TRUE),
            "zero sigma" = list(hestonProcess(sigma = 0), FALSE),
            "rho 2" = list(hestonProcess(rho = 2), TRUE),
            "rho -1" = list(hestonProcess(rho = -1), FALSE),
            "negative v0" = list(hestonProcess(v0 = -0.01), TRUE),
            "huge sigma" = list(hestonProcess(sigma = 1e6), FALSE),
            "r returns NULL" = list(hestonProcess(r = function(t) NULL), TRUE),
            "r returns a string" = list(hestonProcess(r = function(t) "a"), FALSE),
            "r returns NaN" = list(hestonProcess(r = function(t) NaN), TRUE),
            "r returns a long vector" = list(hestonProcess(r = function(t) 1:2^31), TRUE),
            "r returns Inf" = list(hestonProcess(r = function(t) Inf), FALSE),
            "q stops" = list(hestonProcess(q = function(t) stop("no dividends")), TRUE),
            "r takes no argument" = list(hestonProcess(r = function() 0), FALSE),
            "forged zero-curve data" = list(hestonProcess(r = forgedData(
                function(t) 0, kind = "zeroCurve", times = c(1, 0), rates = 1:3)), TRUE),
            "flat rate of NaN" = list(hestonProcess(q = forgedData(
                function(t) 0, kind = "flatRate", rate = NaN)), FALSE))),
        callback = c(fuzzCallbacks(), list(
            "NULL" = list(NULL, TRUE), "a number" = list(1, TRUE), "a string" = list("1", TRUE),
            "a list" = list(list(1), FALSE), "an S4 object" = list(notAHestonProcess(), FALSE))),
        fdmParams = c(common, list(
            "MC settings" = list(mcParams(), TRUE),
            "xGrid 0" = list(fdmParams(0, 11), TRUE), "xGrid 1" = list(fdmParams(1, 11), TRUE),
            "xGrid 2" = list(fdmParams(2, 11), TRUE), "xGrid 3" = list(fdmParams(3, 11), FALSE),
            "vGrid 0" = list(fdmParams(21, 0), TRUE), "vGrid 1" = list(fdmParams(21, 1), TRUE),
            "vGrid 2" = list(fdmParams(21, 2), FALSE),
            "a long xGrid" = list(fdmParams(1:2^31, 11), TRUE),
            "predictionCorrectionSteps 0" =
                list(fdmParams(21, 11, predictionCorrectionSteps = 0), TRUE),
            "xGrid NA" = list(fdmParams(NA_real_, 11), TRUE),
            "xGrid -1" = list(fdmParams(-1, 11), FALSE),
            "tMaxStepsPerYear 0" = list(fdmParams(21, 11, tMaxStepsPerYear = 0), TRUE),
            "tMinStepsPerYear 0" = list(fdmParams(21, 11, tMinStepsPerYear = 0), FALSE),
            "tStepNumberDecay NaN" = list(fdmParams(21, 11, tStepNumberDecay = NaN), FALSE),
            "x0Density 0" = list(fdmParams(21, 11, x0Density = 0), FALSE),
            "localVolEpsProb 2" = list(fdmParams(21, 11, localVolEpsProb = 2), FALSE),
            "maxIntegrationIterations 0" =
                list(fdmParams(21, 11, maxIntegrationIterations = 0), FALSE),
            "vLowerEps 0" = list(fdmParams(21, 11, vLowerEps = 0), FALSE),
            "vUpperEps 1" = list(fdmParams(21, 11, vUpperEps = 1), FALSE),
            "vMin -1" = list(fdmParams(21, 11, vMin = -1), FALSE),
            "unknown scheme" = list(fdmParams(21, 11, fdmSchemeType = "nonsense"), TRUE),
            "unknown Green's function" = list(fdmParams(21, 11, greensAlgorithm = "x"), FALSE),
            "two transformations" =
                list(fdmParams(21, 11, transformationType = c("Log", "Plain")), FALSE))),
        mcParams = c(common, list(
            "FDM settings" = list(fdmParams(), TRUE),
            "calibrationPaths 0" = list(mcParams(calibrationPaths = 0), TRUE),
            "calibrationPaths 1" = list(mcParams(calibrationPaths = 1), TRUE),
            "calibrationPaths NA" = list(mcParams(calibrationPaths = NA_real_), FALSE),
            "nBins 0" = list(mcParams(nBins = 0), TRUE), "nBins 1" = list(mcParams(nBins = 1), TRUE),
            "timeStepsPerYear 0" = list(mcParams(timeStepsPerYear = 0), TRUE),
            "timeStepsPerYear -1" = list(mcParams(timeStepsPerYear = -1), FALSE),
            "qmc NA" = list(mcParams(qmc = NA), TRUE),
            "two qmc" = list(mcParams(qmc = c(TRUE, FALSE)), FALSE),
            "nBins above paths" = list(mcParams(nBins = 100, calibrationPaths = 10), FALSE))))
}

# Leverage or local volatility functions that misbehave.
fuzzCallbacks <- function() {
    list("callback returns NULL" = list(function(t, s) NULL, TRUE),
         "callback returns NA" = list(function(t, s) NA, TRUE),
         "callback returns NaN" = list(function(t, s) NaN, TRUE),
         "callback returns Inf" = list(function(t, s) Inf, FALSE),
         "callback returns -1" = list(function(t, s) -1, FALSE),
         "callback returns 0" = list(function(t, s) 0, FALSE),
         "callback returns a vector" = list(function(t, s) c(1, 2), TRUE),
         "callback returns numeric(0)" = list(function(t, s) numeric(), FALSE),
         "callback returns a long vector" = list(function(t, s) 1:2^31, TRUE),
         "callback is a module function" =
             list(skarvelModule()$hestonSLVBarrierPricer_, TRUE),
         "callback returns a string" = list(function(t, s) "1", TRUE),
         "callback returns a list" = list(function(t, s) list(1), FALSE),
         "callback returns an error object" = list(function(t, s) simpleError("x"), FALSE),
         "callback stops" = list(function(t, s) stop("callback failed"), TRUE),
         "callback warns" = list(function(t, s) { warning("callback warned"); 1 }, TRUE),
         "callback invokes a restart" =
             list(function(t, s) invokeRestart("fuzzRestart"), TRUE),
         "callback takes one argument" = list(function(t) 1, TRUE),
         "callback signals an interrupt" = list(function(t, s)
             signalCondition(structure(class = c("interrupt", "condition"), list())), FALSE),
         "forged grid data" = list(forgedData(function(t, s) 1, kind = "gridSurface",
                                              times = c(0, 1), spots = 1:3, values = 1), TRUE),
         "grid data of strings" = list(forgedData(function(t, s) 1, kind = "gridSurface",
                                                  times = "a", spots = NULL, values = list()),
                                       FALSE),
         "forged model pointer" = list(forgedData(function(t, s) 1, kind = "calibratedModel",
                                                  model = new("externalptr")), TRUE),
         "kind NA" = list(forgedData(function(t, s) 1, kind = NA_character_, value = 1), FALSE),
         "data not a list" = list(structure(function(t, s) 1, skarvelData = "gridSurface"),
                                  FALSE))
}

# A function carrying the data attribute `...`, whatever it holds.
forgedData <- function(f, ...) {
    attr(f, "skarvelData") <- list(...)
    f
}

# The native functions of the package's pricers, in the order of its table of
# pricers: their module functions (`kind = "module"`) or their .Call routines
# (`kind = "routine"`), with `gridsOnly` those that solve on a
# finite-difference grid.
pricerNatives <- function(kind, gridsOnly = FALSE) {
    chosen <- Filter(function(entry) !is.null(entry[[kind]]) &&
                        (!gridsOnly || !is.null(entry$minimumGrids)),
                    Skarvel:::pricerTable)
    unname(vapply(chosen, `[[`, character(1), kind))
}

# The entry points: each has a valid tiny call (`args`, by position, with the
# kind of each argument) and `run`, which calls it with the given arguments.
fuzzEntries <- function() {
    day <- today()
    process <- hestonProcess()
    grid <- list(tGrid = 2, xGrid = 5, vGrid = 3, dampingSteps = 0)
    kinds <- function(...) c(...)
    fdArgs <- list(tGrid = grid$tGrid, xGrid = grid$xGrid, vGrid = grid$vGrid,
                   dampingSteps = grid$dampingSteps)
    fdKinds <- c(tGrid = "count", xGrid = "count", vGrid = "count", dampingSteps = "count",
                 fdmScheme = "string")
    # The test suite tries the grid arguments on the vanilla pricer only: the
    # other FD pricers convert and check them with the same code.
    sameConversionsAs <- c("barrier", "rebate", "barrierType", "hestonProcess", "leverageFct")
    models <- list(
        HestonSLVMCModel = mcParams(timeStepsPerYear = 52, nBins = 5, calibrationPaths = 64),
        HestonSLVFDMModel = fdmParams(21, 11))
    entries <- list(
        hestonSLVOptionPricer_ = list(
            run = hestonSLVOptionPricer_,
            args = c(list(referenceDate = day, strike = 100, optionType = "CALL",
                          exerciseType = "EUROPEAN", maturityDate = day + 91,
                          hestonProcess = process, leverageFct = unitLeverage),
                     fdArgs, list(fdmScheme = "Douglas")),
            kinds = c(referenceDate = "date", strike = "number", optionType = "string",
                      exerciseType = "string", maturityDate = "date",
                      hestonProcess = "process", leverageFct = "callback", fdKinds)),
        hestonSLVOptionPricer = list(
            run = hestonSLVOptionPricer,
            quickArgs = c("strike", "optionType", "maturityDate", "leverageFct"),
            args = c(list(referenceDate = day, strike = 100, optionType = "PUT",
                          exerciseType = "AMERICAN", maturityDate = day + 91,
                          hestonProcess = process, leverageFct = 1),
                     fdArgs, list(fdmScheme = "Douglas")),
            kinds = c(referenceDate = "date", strike = "number", optionType = "string",
                      exerciseType = "string", maturityDate = "date",
                      hestonProcess = "process", leverageFct = "callback", fdKinds)),
        hestonSLVBarrierPricer_ = list(
            run = hestonSLVBarrierPricer_,
            quickArgs = sameConversionsAs,
            args = c(list(referenceDate = day, barrier = 80, rebate = 1,
                          barrierType = "DOWNOUT", strike = 100, optionType = "CALL",
                          maturityDate = day + 91, hestonProcess = process,
                          leverageFct = unitLeverage), fdArgs, list(fdmScheme = "Douglas")),
            kinds = c(referenceDate = "date", barrier = "number", rebate = "number",
                      barrierType = "string", strike = "number", optionType = "string",
                      maturityDate = "date", hestonProcess = "process",
                      leverageFct = "callback", fdKinds)),
        hestonSLVDoubleNoTouchBarrierPricer_ = list(
            run = hestonSLVDoubleNoTouchBarrierPricer_,
            quickArgs = c(sameConversionsAs, "barrierLo", "barrierHi", "payoffType"),
            args = c(list(referenceDate = day, barrierLo = 80, barrierHi = 120, rebate = 0,
                          barrierType = "KNOCKOUT", strike = 100, optionType = "CALL",
                          payoffType = "CASHORNOTHING", maturityDate = day + 91,
                          hestonProcess = process, leverageFct = unitLeverage),
                     fdArgs, list(fdmScheme = "Hundsdorfer")),
            kinds = c(referenceDate = "date", barrierLo = "number", barrierHi = "number",
                      rebate = "number", barrierType = "string", strike = "number",
                      optionType = "string", payoffType = "string", maturityDate = "date",
                      hestonProcess = "process", leverageFct = "callback", fdKinds)),
        hestonSLVForwardOptionPricer = list(
            run = hestonSLVForwardOptionPricer,
            args = list(referenceDate = day, moneyness = 1, resetDate = day + 30,
                        optionType = "CALL", maturityDate = day + 91, nPaths = 8,
                        hestonProcess = process, leverageFct = unitLeverage),
            kinds = c(referenceDate = "date", moneyness = "number", resetDate = "date",
                      optionType = "string", maturityDate = "date", nPaths = "count",
                      hestonProcess = "process", leverageFct = "callback")),
        Skarvel_forwardOptionPricer = list(
            run = function(...) .Call("Skarvel_forwardOptionPricer", ..., PACKAGE = "Skarvel"),
            args = list(referenceDate = day, moneyness = 1, resetDate = day + 30,
                        optionType = "CALL", maturityDate = day + 91, nPaths = 8,
                        hestonProcess = process, leverageFct = unitLeverage, threads = 2),
            kinds = c(referenceDate = "date", moneyness = "number", resetDate = "date",
                      optionType = "string", maturityDate = "date", nPaths = "count",
                      hestonProcess = "process", leverageFct = "callback", threads = "count")),
        bsDoubleNoTouchBarrierPricer = list(
            run = bsDoubleNoTouchBarrierPricer,
            args = list(referenceDate = day, barrierLo = 80, barrierHi = 120, rebate = 0,
                        barrierType = "KNOCKOUT", strike = 100, optionType = "CALL",
                        payoffType = "CASHORNOTHING", maturityDate = day + 91, spot = 100,
                        dividendYield = 0, riskFreeRate = 0.02, volatility = 0.2),
            kinds = c(referenceDate = "date", barrierLo = "number", barrierHi = "number",
                      rebate = "number", barrierType = "string", strike = "number",
                      optionType = "string", payoffType = "string", maturityDate = "date",
                      spot = "number", dividendYield = "number", riskFreeRate = "number",
                      volatility = "number")),
        Skarvel_hestonSLVTouchPricer = list(
            run = function(...) .Call("Skarvel_hestonSLVTouchPricer", ..., PACKAGE = "Skarvel"),
            args = c(list(referenceDate = day, barrier = 80, touchType = "ONETOUCH",
                          payoffType = "ASSETORNOTHING", payment = "ATHIT",
                          maturityDate = day + 91, hestonProcess = process,
                          leverageFct = unitLeverage), fdArgs,
                     list(fdmScheme = "ModifiedCraigSneyd")),
            kinds = c(referenceDate = "date", barrier = "number", touchType = "string",
                      payoffType = "string", payment = "string", maturityDate = "date",
                      hestonProcess = "process", leverageFct = "callback", fdKinds)),
        Skarvel_hestonSLVDoubleTouchPricer = list(
            run = function(...) .Call("Skarvel_hestonSLVDoubleTouchPricer", ...,
                                      PACKAGE = "Skarvel"),
            args = c(list(referenceDate = day, barrierLo = 80, barrierHi = 120,
                          touchType = "ONETOUCH", payment = "ATEXPIRY", maturityDate = day + 91,
                          hestonProcess = process, leverageFct = unitLeverage), fdArgs,
                     list(fdmScheme = "Hundsdorfer")),
            kinds = c(referenceDate = "date", barrierLo = "number", barrierHi = "number",
                      touchType = "string", payment = "string", maturityDate = "date",
                      hestonProcess = "process", leverageFct = "callback", fdKinds)),
        hestonSLVTouchPricer = list(
            run = hestonSLVTouchPricer,
            quickArgs = c("barrier", "touchType", "payoffType", "payment", "leverageFct"),
            args = list(referenceDate = day, barrier = c(80, 120), touchType = "NOTOUCH",
                        payoffType = "CASHORNOTHING", payment = "ATEXPIRY",
                        maturityDate = day + 91, hestonProcess = process, leverageFct = 1,
                        tGrid = 20, xGrid = 20, vGrid = 13, dampingSteps = 0,
                        fdmScheme = "ModifiedCraigSneyd"),
            kinds = c(referenceDate = "date", barrier = "number", touchType = "string",
                      payoffType = "string", payment = "string", maturityDate = "date",
                      hestonProcess = "process", leverageFct = "callback", fdKinds)),
        hestonSLVDoubleTouchPricer = list(
            run = hestonSLVDoubleTouchPricer,
            quickArgs = c("barrierLo", "barrierHi", "touchType", "payment"),
            args = list(referenceDate = day, barrierLo = 80, barrierHi = 120,
                        touchType = c("ONETOUCH", "NOTOUCH"), payment = "ATEXPIRY",
                        maturityDate = day + 91, hestonProcess = process, leverageFct = 1,
                        tGrid = 41, xGrid = 25, vGrid = 14, dampingSteps = 0,
                        fdmScheme = "Hundsdorfer"),
            kinds = c(referenceDate = "date", barrierLo = "number", barrierHi = "number",
                      touchType = "string", payment = "string", maturityDate = "date",
                      hestonProcess = "process", leverageFct = "callback", fdKinds)),
        HestonLocalVolSurface = list(
            run = function(...) HestonLocalVolSurface(...)$localVol(0.05, 100),
            args = list(referenceDate = day, maturityDate = day + 14,
                        hestonProcess = fellerProcess()),
            kinds = c(referenceDate = "date", maturityDate = "date", hestonProcess = "process"),
            slow = TRUE),
        localVol = list(
            run = local({
                surface <- NULL
                function(t, s) {
                    if (is.null(surface))
                        surface <<- HestonLocalVolSurface(day, day + 14, fellerProcess())
                    surface$localVol(t, s)
                }
            }),
            args = list(t = 0.05, s = 100), kinds = c(t = "number", s = "number"),
            slow = TRUE))
    for (model in names(models)) {
        constructor <- get(model)
        entries[[model]] <- list(
            run = local({
                constructor <- constructor
                function(...) constructor(...)$leverageFunction(0.05, 100)
            }),
            args = list(referenceDate = day, endDate = day + 30, localVol = function(t, s) 0.2,
                        hestonProcess = fellerProcess(), params = models[[model]]),
            kinds = c(referenceDate = "date", endDate = "date", localVol = "callback",
                      hestonProcess = "process",
                      params = if (model == "HestonSLVMCModel") "mcParams" else "fdmParams"))
        entries[[paste0(model, "$leverageFunction")]] <- list(
            run = local({
                constructor <- constructor
                params <- models[[model]]
                function(t, s) {
                    model <- constructor(day, day + 30, function(t, s) 0.2, fellerProcess(),
                                         params)
                    model$leverageFunction(t, s)
                }
            }),
            args = list(t = 0.05, s = 100), kinds = c(t = "number", s = "number"))
    }
    entries
}

# One case per entry, argument and wrong value of the argument's kind.
fuzzArgumentCases <- function(entries = fuzzEntries(), values = fuzzValues()) {
    cases <- list()
    for (entryName in names(entries)) {
        entry <- entries[[entryName]]
        for (argument in names(entry$args)) {
            kind <- entry$kinds[[argument]]
            for (valueName in names(values[[kind]])) {
                value <- values[[kind]][[valueName]]
                args <- entry$args
                args[argument] <- list(value[[1]])
                cases[[length(cases) + 1]] <- fuzzCase(
                    sprintf("%s: %s = %s", entryName, argument, valueName),
                    quick = value[[2]] && !isTRUE(entry$slow) &&
                        (is.null(entry$quickArgs) || argument %in% entry$quickArgs),
                    entry$run, args)
            }
        }
    }
    cases
}

fuzzCase <- function(name, quick, run, args) {
    force(run)
    force(args)
    list(name = name, quick = quick, run = function() do.call(run, args, quote = TRUE))
}

# Cases that combine arguments: the valid call of `entry` with `changes`.
fuzzCombinationCases <- function(entries = fuzzEntries()) {
    day <- today()
    combination <- function(entryName, label, changes, quick = TRUE) {
        entry <- entries[[entryName]]
        fuzzCase(sprintf("%s: %s", entryName, label), quick, entry$run,
                 modifyList(entry$args, changes))
    }
    fd <- pricerNatives("module", gridsOnly = TRUE)
    cases <- list()
    for (e in fd) {
        cases <- c(cases, list(
            combination(e, "dampingSteps above tGrid", list(tGrid = 2, dampingSteps = 10)),
            combination(e, "maturity on the reference date", list(maturityDate = day)),
            combination(e, "maturity before the reference date", list(maturityDate = day - 1)),
            combination(e, "reference date in 1901, maturity in 2199",
                        list(referenceDate = as.Date("1901-01-01"),
                             maturityDate = as.Date("2199-12-31")), quick = FALSE),
            combination(e, "grid 1 x 1 x 1", list(tGrid = 1, xGrid = 1, vGrid = 1)),
            combination(e, "grid 3 x 3 x 3", list(tGrid = 3, xGrid = 3, vGrid = 3)),
            combination(e, "grid 2 x 2 x 2", list(tGrid = 2, xGrid = 2, vGrid = 2)),
            combination(e, "grid 0 x 0 x 0", list(tGrid = 0, xGrid = 0, vGrid = 0))))
    }
    barriers <- list(
        list("hestonSLVBarrierPricer_", "down barrier above the spot",
             list(barrier = 120, barrierType = "DOWNOUT")),
        list("hestonSLVBarrierPricer_", "up barrier below the spot",
             list(barrier = 80, barrierType = "UPOUT")),
        list("hestonSLVBarrierPricer_", "knock-in barrier above the spot",
             list(barrier = 120, barrierType = "DOWNIN")),
        list("hestonSLVBarrierPricer_", "barrier at the spot", list(barrier = 100)),
        list("hestonSLVBarrierPricer_", "zero barrier", list(barrier = 0)),
        list("hestonSLVDoubleNoTouchBarrierPricer_", "crossed barriers",
             list(barrierLo = 120, barrierHi = 80)),
        list("hestonSLVDoubleNoTouchBarrierPricer_", "equal barriers",
             list(barrierLo = 100, barrierHi = 100)),
        list("hestonSLVDoubleNoTouchBarrierPricer_", "both barriers below the spot",
             list(barrierLo = 70, barrierHi = 90)),
        list("hestonSLVDoubleNoTouchBarrierPricer_", "both barriers above the spot",
             list(barrierLo = 110, barrierHi = 130)),
        list("hestonSLVDoubleNoTouchBarrierPricer_", "knock-in", list(barrierType = "KNOCKIN")),
        list("hestonSLVDoubleNoTouchBarrierPricer_", "plain vanilla payoff",
             list(payoffType = "PLAINVANILLA")),
        list("bsDoubleNoTouchBarrierPricer", "crossed barriers",
             list(barrierLo = 120, barrierHi = 80)),
        list("bsDoubleNoTouchBarrierPricer", "spot outside the barriers", list(spot = 130)),
        list("bsDoubleNoTouchBarrierPricer", "KIKO", list(barrierType = "KIKO")),
        list("bsDoubleNoTouchBarrierPricer", "asset-or-nothing",
             list(payoffType = "ASSETORNOTHING")),
        list("bsDoubleNoTouchBarrierPricer", "expired", list(maturityDate = day - 1)),
        list("hestonSLVForwardOptionPricer", "reset after maturity",
             list(resetDate = day + 120)),
        list("hestonSLVForwardOptionPricer", "reset at maturity", list(resetDate = day + 91)),
        list("hestonSLVForwardOptionPricer", "reset before the reference date",
             list(resetDate = day - 1)),
        list("hestonSLVForwardOptionPricer", "expired", list(maturityDate = day - 1,
                                                            resetDate = day - 2)),
        list("hestonSLVForwardOptionPricer", "reset on the reference date",
             list(resetDate = day)),
        list("HestonLocalVolSurface", "maturity in 1 day", list(maturityDate = day + 1)),
        list("HestonLocalVolSurface", "maturity in 7 days", list(maturityDate = day + 7)),
        list("HestonLocalVolSurface", "maturity in 8 days", list(maturityDate = day + 8)),
        list("HestonLocalVolSurface", "maturity on the reference date",
             list(maturityDate = day)),
        list("HestonSLVMCModel", "end date on the reference date", list(endDate = day)),
        list("HestonSLVMCModel", "end date before the reference date", list(endDate = day - 30)),
        list("HestonSLVFDMModel", "end date on the reference date", list(endDate = day)),
        list("HestonSLVFDMModel", "end date before the reference date", list(endDate = day - 30)),
        list("HestonSLVFDMModel", "xGrid 2, vGrid 1", list(params = fdmParams(2, 1))),
        list("HestonSLVFDMModel", "vGrid 1 with the settings where it crashed",
             list(endDate = day + 90,
                  hestonProcess = hestonProcess(r = flatRate(0.03), q = flatRate(0.01),
                                                kappa = 1.5, theta = 0.04, sigma = 0.5,
                                                rho = -0.7, v0 = 0.04),
                  params = fdmParams(21, 1, tMaxStepsPerYear = 20, tMinStepsPerYear = 10,
                                     vLowerEps = 1e-5, vUpperEps = 1e-5, vMin = 2.5e-6,
                                     vLowerBoundDensity = 0.1, vUpperBoundDensity = 0.9,
                                     leverageFctPropEps = 1e-5))))
    c(cases, lapply(barriers, function(b) do.call(combination, b)))
}

# The module object itself: its raw functions with wrong arguments or too few
# or too many, its classes with wrong argument counts, the classes of the
# module loaded again, and the exported R helpers. (A raw class instance of
# the package's module made without arguments is shown in test-module.R.)
fuzzModuleCases <- function(entries = fuzzEntries()) {
    module <- skarvelModule()
    raw <- pricerNatives("module")
    cases <- list()
    for (name in raw) {
        f <- do.call("$", list(module, name))
        n <- length(entries[[name]]$args)
        cases <- c(cases, list(
            fuzzCase(sprintf("raw %s: all arguments NULL", name), TRUE, f, rep(list(NULL), n)),
            fuzzCase(sprintf("raw %s: all arguments NA", name), TRUE, f, rep(list(NA), n)),
            fuzzCase(sprintf("raw %s: one argument too many", name), TRUE, f,
                     c(unname(entries[[name]]$args), 1)),
            fuzzCase(sprintf("raw %s: first argument only", name), TRUE, f, list(today())),
            fuzzCase(sprintf("raw %s: no argument", name), TRUE, f, list())))
    }
    # The package's R names stand between users and the raw module: a call
    # leaving arguments out must be an R error, never reach the module.
    for (name in c(raw, "hestonSLVOptionPricer", "HestonSLVMCModel", "HestonSLVFDMModel",
                   "HestonLocalVolSurface"))
        cases <- c(cases, list(fuzzCase(sprintf("%s(first argument only)", name), TRUE,
                                        getExportedValue("Skarvel", name), list(today()))))
    methodOf <- c(HestonSLVMCModel = "leverageFunction", HestonSLVFDMModel = "leverageFunction",
                  HestonLocalVolSurface = "localVol")
    # An instance of the module loaded again, as a user would, from the top
    # level, and its method's value.
    newFromModuleLoadedAgain <- function(className, ...) {
        again <- suppressMessages(Rcpp::Module("HestonSLVModule", PACKAGE = "Skarvel",
                                               mustStart = TRUE))
        instance <- new(do.call("$", list(again, className)), ...)
        do.call("$", list(instance, methodOf[[className]]))(0.05, 100)
    }
    for (className in names(methodOf)) {
        generator <- do.call("$", list(module, className))
        cases <- c(cases, list(
            fuzzCase(sprintf("raw new(%s, 1)", className), TRUE, methods::new,
                     list(generator, 1)),
            fuzzCase(sprintf("raw new(%s) with 6 arguments", className), TRUE, methods::new,
                     c(list(generator), as.list(1:6))),
            fuzzCase(sprintf("raw new(%s) of the module loaded again", className),
                     !isTRUE(entries[[className]]$slow), newFromModuleLoadedAgain,
                     c(list(className), unname(entries[[className]]$args))),
            fuzzCase(sprintf("raw new(%s) without arguments, of the module loaded again",
                             className), TRUE, newFromModuleLoadedAgain, list(className))))
    }
    rHelpers <- list(
        "HestonProcess(spot = NA)" = list(HestonProcess, list(spot = NA)),
        "HestonProcess(r = 'a')" = list(HestonProcess, list(r = "a")),
        "HestonProcess(rho = c(0, 1))" = list(HestonProcess, list(rho = c(0, 1))),
        "HestonSLVFDMParams(xGrid = 1)" = list(HestonSLVFDMParams, list(xGrid = 1)),
        "HestonSLVFDMParams(xGrid = 1e10)" = list(HestonSLVFDMParams, list(xGrid = 1e10)),
        "HestonSLVMCParams(calibrationPaths = 0)" =
            list(HestonSLVMCParams, list(calibrationPaths = 0)),
        "HestonSLVMCParams(qmc = 'yes')" = list(HestonSLVMCParams, list(qmc = "yes")),
        "asLeverageFunction(NA)" = list(asLeverageFunction, list(NA)),
        "asLeverageFunction(list())" = list(asLeverageFunction, list(list())),
        "localVolFromGrid(empty)" = list(localVolFromGrid, list(numeric(), numeric(), matrix(0, 0, 0))),
        "localVolFromGrid(NaN)" = list(localVolFromGrid, list(1, 1, NaN)),
        "zeroRateCurve(NA, 0.01)" = list(zeroRateCurve, list(NA, 0.01)),
        "zeroRateCurve(dates, strings)" = list(zeroRateCurve, list(today() + 1:2, c("a", "b"))),
        "yearFraction(NA, 1)" = list(yearFraction, list(NA, 1)),
        "yearFraction('x', 1)" = list(yearFraction, list("x", 1)),
        "dateFromYearFraction(today, Inf)" = list(dateFromYearFraction, list(today(), Inf)),
        "hestonSLVOptionPricer(strike = numeric(0))" =
            list(hestonSLVOptionPricer, list(strike = numeric(), maturityDate = today() + 30,
                                             hestonProcess = hestonProcess())),
        "hestonSLVOptionPricer(vectors of unequal lengths)" =
            list(hestonSLVOptionPricer, list(strike = c(90, 100, 110),
                                             optionType = c("CALL", "PUT"),
                                             maturityDate = today() + 30,
                                             hestonProcess = hestonProcess(), tGrid = 2,
                                             xGrid = 5, vGrid = 3)),
        "hestonSLVOptionPricer(one bad word in a vector)" =
            list(hestonSLVOptionPricer, list(strike = c(90, 100), optionType = c("CALL", "X"),
                                             maturityDate = today() + 30,
                                             hestonProcess = hestonProcess(), tGrid = 2,
                                             xGrid = 5, vGrid = 3)),
        "quantLibVersion(1)" = list(quantLibVersion, list(1)),
        "skarvelModule(1)" = list(skarvelModule, list(1)),
        "hestonSLVBarrierPricer(barriers of unequal lengths)" =
            list(hestonSLVBarrierPricer, list(barrier = c(80, 90, 95), strike = c(100, 110),
                                              maturityDate = today() + 30,
                                              hestonProcess = hestonProcess(), tGrid = 2,
                                              xGrid = 5, vGrid = 3)),
        "hestonSLVBarrierPricer(xGrid = 0)" =
            list(hestonSLVBarrierPricer, list(barrier = 80, strike = 100,
                                              maturityDate = today() + 30,
                                              hestonProcess = hestonProcess(), tGrid = 2,
                                              xGrid = 0, vGrid = 3)),
        "hestonSLVDoubleNoTouchBarrierPricer(crossed barriers)" =
            list(hestonSLVDoubleNoTouchBarrierPricer,
                 list(barrierLo = 120, barrierHi = 80, maturityDate = today() + 30,
                      hestonProcess = hestonProcess(), tGrid = 2, xGrid = 5, vGrid = 3)),
        "hestonSLVDoubleNoTouchBarrierPricer(vGrid = 0)" =
            list(hestonSLVDoubleNoTouchBarrierPricer,
                 list(barrierLo = 80, barrierHi = 120, maturityDate = today() + 30,
                      hestonProcess = hestonProcess(), tGrid = 2, xGrid = 5, vGrid = 0)),
        "leverageSurface(NA, ...)" = list(leverageSurface, list(NA, 0.1, 100)),
        "leverageSurface(function returning a string)" =
            list(leverageSurface, list(function(t, s) "a", c(0.1, 0.2), c(90, 100))),
        "leverageTable(NULL)" = list(leverageTable, list(NULL)),
        "leverageTable(values with NaN)" =
            list(leverageTable, list(times = c(0.1, 0.2), spots = c(90, 100),
                                     values = matrix(NaN, 2, 2))),
        "plotLeverage('x')" = list(plotLeverage, list("x", 0.1, 100)),
        "plotLocalVol(NULL)" = list(plotLocalVol, list(NULL, 0.1, 100)),
        "priceBook(empty list)" = list(priceBook, list(list(), hestonProcess())),
        "priceBook(unknown pricer)" =
            list(priceBook, list(data.frame(pricer = "noSuchPricer", strike = 100),
                                 hestonProcess())),
        "calibrateLeverageTables(NULL)" =
            list(calibrateLeverageTables, list(NULL, HestonSLVMCParams())),
        "slvRisk(NULL trades)" =
            list(slvRisk, list(NULL, impliedVolQuotes(today() + 30, 100, 0.2), hestonProcess())),
        "slvRisk(volBump NaN)" =
            list(slvRisk, list(data.frame(strike = 100, maturityDate = today() + 30),
                               impliedVolQuotes(today() + 30, 100, 0.2), hestonProcess(), NULL,
                               volBump = NaN)),
        "mixingFactorFromQuotes(NULL)" =
            list(mixingFactorFromQuotes, list(NULL, 0.2, hestonProcess())),
        "mixingFactorFromQuotes(lower NaN)" =
            list(mixingFactorFromQuotes,
                 list(data.frame(product = "doubleNoTouch", barrierLo = 90, barrierHi = 110,
                                 maturityDate = today() + 30, price = 0.3),
                      0.2, hestonProcess(), HestonSLVFDMParams(), lower = NaN)),
        "localVolFromImpliedVols(NA quotes)" =
            list(localVolFromImpliedVols, list(today(), today() + c(30, 60), c(90, 110),
                                               matrix(NA_real_, 2, 2), spot = 100)),
        "localVolFromImpliedVols(matrix of wrong shape)" =
            list(localVolFromImpliedVols, list(today(), today() + 30, c(90, 110),
                                               matrix(0.2, 3, 3), spot = 100)),
        "localVolFromImpliedVols(quotes with NaN strike)" =
            list(localVolFromImpliedVols,
                 list(today(), data.frame(maturity = today() + c(30, 30), strike = c(90, NaN),
                                          impliedVol = 0.2), spot = 100)),
        "localVolFromImpliedVols(nGridPoints huge)" =
            list(localVolFromImpliedVols,
                 list(today(), data.frame(maturity = today() + c(30, 30), strike = c(90, 110),
                                          impliedVol = 0.2), spot = 100, nGridPoints = 1e9)),
        "impliedVolQuotes(maturity 'x')" = list(impliedVolQuotes, list("x", 100, 0.2)),
        "hestonImpliedVolQuotes(list as process)" =
            list(hestonImpliedVolQuotes, list(today(), today() + 30, 100, list())),
        "calibrateHeston(NaN vols)" =
            list(calibrateHeston, list(today(), today() + c(30, 91), c(90, 100, 110),
                                       matrix(NaN, 2, 3), spot = 100)),
        "calibrateHeston(weights of another length)" =
            list(calibrateHeston, list(today(), today() + c(30, 91), c(90, 100, 110),
                                       matrix(0.2, 2, 3), spot = 100, weights = 1)),
        "calibrateHeston(maxEvaluations huge)" =
            list(calibrateHeston, list(today(), today() + c(30, 91), c(90, 100, 110),
                                       matrix(0.2, 2, 3), spot = 100, maxEvaluations = 2^32)),
        "hestonFitReport(NULL)" = list(hestonFitReport, list(NULL)),
        "repricingReport(NULL)" = list(repricingReport, list(NULL)),
        "keepDensity(NULL)" = list(keepDensity, list(NULL, today() + 30)),
        "keepDensity(forged density attribute)" =
            list(function(params) HestonSLVFDMModel(today(), today() + 30, 0.2, fellerProcess(),
                                                    params)$leverageFunction(0.01, 100),
                 list(structure(fdmParams(21, 11), skarvelDensity = list(1)))),
        "keptDensity(function)" = list(keptDensity, list(function(t, s) 1)),
        "repricingReport(function without market)" =
            list(repricingReport, list(function(t, s) 0.2,
                                       impliedVolQuotes(today() + 30, 100, 0.2))),
        "bsDoubleNoTouchBarrierPricer(missing spot)" =
            list(bsDoubleNoTouchBarrierPricer, list(barrierLo = 80, barrierHi = 120,
                                                    maturityDate = today() + 30,
                                                    volatility = 0.2)))
    c(cases, lapply(names(rHelpers), function(n)
        fuzzCase(n, TRUE, rHelpers[[n]][[1]], rHelpers[[n]][[2]])))
}

# Counts so large that the computation would run for hours (one R callback
# per grid point and step, or per path and step). These are legitimate
# requests, not faults: they must stay interruptible, which is shown by an
# elapsed-time limit (checked, like an interrupt, at every R callback).
fuzzHugeCountCases <- function(entries = fuzzEntries(), limit = 3) {
    huge <- list(
        list("hestonSLVOptionPricer_", list(tGrid = 1e9)),
        list("hestonSLVOptionPricer_", list(dampingSteps = 2^32 - 1)),
        list("hestonSLVBarrierPricer_", list(dampingSteps = 2^32 - 1)),
        list("hestonSLVOptionPricer_", list(xGrid = 1e5, vGrid = 1e3)),
        list("hestonSLVOptionPricer_", list(xGrid = 2^32 - 1)),
        list("hestonSLVOptionPricer_", list(vGrid = 2^32 - 1)),
        list("hestonSLVBarrierPricer_", list(tGrid = 1e9)),
        list("hestonSLVDoubleNoTouchBarrierPricer_", list(tGrid = 1e9)),
        list("hestonSLVForwardOptionPricer", list(nPaths = 1e9)),
        list("hestonSLVForwardOptionPricer", list(nPaths = 2^32 - 1)),
        list("HestonSLVMCModel", list(params = mcParams(calibrationPaths = 1e9)),
             "calibrationPaths = 1e9"),
        list("HestonSLVMCModel", list(params = mcParams(timeStepsPerYear = 1e9)),
             "timeStepsPerYear = 1e9"),
        list("HestonSLVMCModel", list(params = mcParams(nBins = 1e9, calibrationPaths = 2^32 - 1)),
             "nBins = 1e9, calibrationPaths = 2^32 - 1"),
        list("HestonSLVFDMModel", list(params = fdmParams(1e5, 1e5)), "xGrid = vGrid = 1e5"),
        list("HestonSLVFDMModel", list(params = fdmParams(21, 11, tMaxStepsPerYear = 1e9,
                                                          tMinStepsPerYear = 1e9)),
             "tMinStepsPerYear = tMaxStepsPerYear = 1e9"))
    lapply(huge, function(h) {
        entry <- entries[[h[[1]]]]
        args <- modifyList(entry$args, h[[2]])
        run <- entry$run
        force(limit)
        label <- if (length(h) > 2) h[[3]] else
            paste(names(h[[2]]), vapply(h[[2]], format, character(1)), sep = " = ",
                  collapse = ", ")
        list(name = sprintf("%s: huge %s, %g s time limit", h[[1]], label, limit),
             quick = FALSE,
             run = function() {
                 setTimeLimit(elapsed = limit, transient = TRUE)
                 on.exit(setTimeLimit(elapsed = Inf))
                 do.call(run, args, quote = TRUE)
             })
    })
}

fuzzCases <- function(quick) {
    entries <- fuzzEntries()
    cases <- c(fuzzArgumentCases(entries), fuzzCombinationCases(entries),
               fuzzModuleCases(entries), if (!quick) fuzzHugeCountCases(entries))
    if (quick) Filter(function(case) case$quick, cases) else cases
}

# How one case ended, in the running process: "value" or "error" with the
# condition's first class and message. A callback's restart is established
# around every case; warnings are muffled.
fuzzRunCase <- function(case) {
    started <- proc.time()[["elapsed"]]
    outcome <- withRestarts(
        tryCatch(withCallingHandlers({ case$run(); list(outcome = "value", detail = "") },
                                     warning = function(w) invokeRestart("muffleWarning")),
                 error = function(e) list(outcome = "error",
                                          detail = paste0(class(e)[1], ": ", conditionMessage(e))),
                 interrupt = function(i) list(outcome = "error", detail = "interrupt")),
        fuzzRestart = function() list(outcome = "value", detail = "restart invoked"))
    c(outcome, seconds = proc.time()[["elapsed"]] - started)
}

# Runs the cases in child R processes, `batch` cases per child and up to
# `workers` children at a time, each case allowed `timeout` seconds, each
# child at most `memoryLimitKb` of address space (so that a count that would
# exhaust memory fails in the child, not on the machine). When a child dies
# or stops making progress, the case it was running is rerun alone to
# confirm how it ends (a case that ends well alone keeps its batch's ending,
# with a note), and the rest of its batch goes to a new child.
# Outcomes: "value", "error" (an R error: its class and message in `detail`),
# "crash" (killed by a signal other than abort), "abort" (SIGABRT) or "hang"
# (no result within `timeout`).
fuzzRun <- function(quick, helpers, batch = 50, workers = 4, timeout = 30,
                    memoryLimitKb = 8e6, progress = FALSE, generator = "fuzzCases") {
    names <- vapply(get(generator)(quick), `[[`, character(1), "name")
    rBinary <- tempfile("R-limited-")
    # AddressSanitizer's shadow memory needs terabytes of address space; its
    # own allocation limit stands in (tools/asan.sh)
    limit <- if (!nzchar(Sys.getenv("SKARVEL_UNDER_ASAN")))
        sprintf("ulimit -v %d", as.integer(memoryLimitKb))
    writeLines(c("#!/bin/sh", limit,
                 sprintf('exec "%s" "$@"', file.path(R.home("bin"), "R"))), rBinary)
    Sys.chmod(rBinary, "0755")
    on.exit(unlink(rBinary))
    outcomes <- data.frame(case = names, outcome = NA_character_, detail = NA_character_,
                           seconds = NA_real_, stringsAsFactors = FALSE)
    queue <- lapply(split(seq_along(names), ceiling(seq_along(names) / batch)),
                    function(indices) list(indices = indices, alone = FALSE))
    running <- list()
    while (length(queue) || length(running)) {
        while (length(running) < workers && length(queue)) {
            running <- c(running, list(fuzzStart(queue[[1]], quick, helpers, rBinary,
                                                  generator)))
            queue <- queue[-1]
        }
        Sys.sleep(0.1)
        still <- list()
        for (job in running) {
            ended <- fuzzCheck(job, timeout)
            if (is.null(ended)) { still <- c(still, list(job)); next }
            for (i in names(ended$results))
                outcomes[as.integer(i), names(ended$results[[i]])] <- ended$results[[i]]
            if (job$batch$alone && is.null(ended$failed)) {
                # it ended well alone: what killed its batch came from before
                i <- job$batch$indices
                outcomes$detail[i] <- sprintf("%s after earlier cases of its batch; alone: %s",
                                              job$batch$ending$detail, outcomes$outcome[i])
                outcomes$outcome[i] <- job$batch$ending$outcome
            }
            if (!is.null(ended$failed)) {
                if (job$batch$alone) {
                    outcomes[ended$failed, c("outcome", "detail")] <- ended$ending
                } else {
                    rest <- job$batch$indices[job$batch$indices > ended$failed]
                    queue <- c(queue, list(list(indices = ended$failed, alone = TRUE,
                                                ending = ended$ending)),
                               if (length(rest)) list(list(indices = rest, alone = FALSE)))
                }
            }
            if (progress)
                cat(sprintf("%d of %d cases run\n", sum(!is.na(outcomes$outcome)),
                            length(names)))
        }
        running <- still
    }
    outcomes
}

# A child running the cases `batch$indices` in order, each result saved to a
# file as soon as it is known.
fuzzStart <- function(batch, quick, helpers, rBinary, generator) {
    resultDir <- tempfile("fuzz-")
    dir.create(resultDir)
    child <- callr::r_bg(function(indices, quick, helpers, resultDir, generator) {
        suppressPackageStartupMessages(library(Skarvel))
        for (h in helpers) sys.source(h, envir = globalenv())
        cases <- get(generator)(quick)
        for (i in indices)
            saveRDS(fuzzRunCase(cases[[i]]), file.path(resultDir, sprintf("%d.rds", i)))
    }, args = list(indices = batch$indices, quick = quick, helpers = helpers,
                   resultDir = resultDir, generator = generator),
    libpath = .libPaths(), arch = rBinary, stdout = NULL, stderr = NULL,
    # QuantLib's OpenMP loops would take every core in every child
    env = c(callr::rcmd_safe_env(), OMP_NUM_THREADS = "1"))
    state <- new.env()
    state$seen <- 0
    state$lastProgress <- Sys.time()
    list(batch = batch, child = child, resultDir = resultDir, state = state)
}

# NULL while the child runs; once it has ended (or was killed for making no
# progress), the outcomes of the cases it finished, by index, and, if it did
# not finish them all, the index of the case it was running and how it ended.
fuzzCheck <- function(job, timeout) {
    done <- function() sum(grepl("^[0-9]+\\.rds$", dir(job$resultDir)))
    ending <- NULL
    if (job$child$is_alive()) {
        if (done() > job$state$seen) {
            job$state$seen <- done()
            job$state$lastProgress <- Sys.time()
            return(NULL)
        }
        if (difftime(Sys.time(), job$state$lastProgress, units = "secs") <= timeout)
            return(NULL)
        job$child$kill()
        ending <- list(outcome = "hang", detail = sprintf("no result within %g s", timeout))
    }
    job$child$wait()
    results <- list()
    for (i in job$batch$indices) {
        file <- file.path(job$resultDir, sprintf("%d.rds", i))
        if (file.exists(file)) results[[as.character(i)]] <- readRDS(file)
    }
    unlink(job$resultDir, recursive = TRUE)
    failed <- setdiff(job$batch$indices, as.integer(names(results)))
    if (!length(failed)) return(list(results = results))
    status <- job$child$get_exit_status()
    if (is.null(ending)) {
        ending <- if (identical(status, -6L)) list(outcome = "abort", detail = "SIGABRT")
                  else list(outcome = "crash", detail = sprintf("exit status %s", format(status)))
    }
    list(results = results, failed = failed[1], ending = ending)
}

# Cases of known endings, in one batch, to show that the harness tells them
# apart and goes on after a child died.
fuzzSelfTestCases <- function(quick) {
    die <- function(signal) function() tools::pskill(Sys.getpid(), signal)
    list(list(name = "value", run = function() 1),
         list(name = "R error", run = function() stop("plain")),
         list(name = "segfault", run = die(11L)),
         list(name = "value after a crash", run = function() 2),
         list(name = "abort", run = die(6L)),
         list(name = "hang", run = function() Sys.sleep(600)),
         list(name = "value after a hang", run = function() 3),
         list(name = "crash only after a case that broke the process",
              run = function() {
                  if (exists("fuzzBroken", globalenv())) tools::pskill(Sys.getpid(), 11L)
                  4
              }),
         list(name = "breaks the process", run = function() assign("fuzzBroken", TRUE, globalenv())),
         list(name = "crash only after a case that broke the process",
              run = function() {
                  if (exists("fuzzBroken", globalenv())) tools::pskill(Sys.getpid(), 11L)
                  4
              }))
}

fuzzHelperFiles <- function(dir) {
    file.path(dir, c("helper-market.R", "helper-models.R", "helper-pricers.R",
                     "helper-fuzz.R"))
}

# The count of cases by outcome, as one line.
fuzzSummary <- function(outcomes) {
    counts <- table(factor(outcomes$outcome,
                           levels = c("value", "error", "crash", "abort", "hang")))
    sprintf("%d cases: %s", nrow(outcomes),
            paste(sprintf("%d %s", as.vector(counts), names(counts)), collapse = ", "))
}
