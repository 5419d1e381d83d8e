# The package's side of the native baseline (bench/native-baseline.R),
# sourced into the child R session that runs the package. It defines the
# inputs, writes them for the native program (`writeNativeInputs`), and
# computes each case with the package in two ways (`packageCases`):
#   "data":      the inputs as the package takes data: numbers for the rates
#                and a constant leverage, leverageTable() and
#                localVolFromGrid() for the tables, a calibrated model as a
#                leverage;
#   "functions": user-written R functions returning the same values: rates
#                function(t) 0.02, the same table functions stripped of the
#                data the package attaches to them, a closure reading the
#                calibrated model.
# Each case returns its results in the order the native program prints them.
library(Skarvel)

day <- Sys.Date()
heston <- list(spot = 100, kappa = 1.5, theta = 0.04, sigma = 0.4, rho = -0.7, v0 = 0.04,
               mixingFactor = 1, r = 0.02, q = 0.01)
# The pricers' grid and schemes are their defaults; the vanilla pricer's
# default time grid (25 steps) is raised to the barrier pricers' 100.
barrierDefaults <- formals(hestonSLVBarrierPricer)
terms <- list(
    maturityDays = 365, strike = 100, tGrid = barrierDefaults$tGrid,
    xGrid = barrierDefaults$xGrid, vGrid = barrierDefaults$vGrid,
    dampingSteps = barrierDefaults$dampingSteps,
    vanillaScheme = formals(hestonSLVOptionPricer)$fdmScheme,
    barrierScheme = barrierDefaults$fdmScheme, barrier = 90, rebate = 0,
    doubleBarrierScheme = formals(hestonSLVDoubleNoTouchBarrierPricer)$fdmScheme,
    barrierLo = 80, barrierHi = 120,
    doubleBarrierStrike = formals(hestonSLVDoubleNoTouchBarrierPricer)$strike,
    resetDays = 182, moneyness = 1, forwardPairs = 1024,
    shortHorizonDays = 90, longHorizonDays = 365, constantLeverage = 1,
    # The calibrated leverage is compared at these fractions of the horizon
    # and spots.
    leverageAtTimes = c(0.25, 0.5, 1), leverageAtSpots = c(80, 100, 125))
leverageGrid <- list(times = seq(0, 2, by = 1 / 12), spots = seq(30, 300, by = 5))
leverage <- leverageTable(function(t, s) 1 + 0.1 * log(s / 100)^2 - 0.05 * t,
                          leverageGrid$times, leverageGrid$spots)
localVolGrid <- list(times = seq(0, 1.5, by = 1 / 12), spots = seq(40, 250, by = 5))
localVolGrid$values <- outer(localVolGrid$times, localVolGrid$spots, function(t, s)
    0.2 + 0.15 * log(s / 100)^2 - 0.05 * log(s / 100) + 0.01 * t)
mcParams <- HestonSLVMCParams()
fdmParams <- HestonSLVFDMParams()

# The Fokker-Planck settings the package's model calibrates with over the
# horizon `horizon` (a name of `terms`): it fills the ones left to the
# horizon, as the minimum of steps a year.
fdmParamsOver <- function(horizon) {
    model <- HestonSLVFDMModel(day, day + terms[[horizon]], 0.2,
                               processWith(heston$r, heston$q), fdmParams)
    model[["inputs"]]$params
}

writeNativeInputs <- function(file) {
    entries <- c(
        list(referenceDate = as.numeric(day) + 25569),
        heston, terms,
        list(leverageTimes = leverage$times, leverageSpots = leverage$spots,
             leverageValues = as.numeric(leverage$values),
             localVolTimes = localVolGrid$times, localVolSpots = localVolGrid$spots,
             localVolValues = as.numeric(localVolGrid$values)),
        stats::setNames(lapply(slotNames(mcParams), function(s) as.numeric(slot(mcParams, s))),
                        paste0("mc.", slotNames(mcParams))),
        unlist(lapply(c("shortHorizonDays", "longHorizonDays"), function(horizon) {
            params <- fdmParamsOver(horizon)
            stats::setNames(lapply(slotNames(params), function(s) slot(params, s)),
                            paste0("fdm.", horizon, ".", slotNames(params)))
        }), recursive = FALSE))
    text <- vapply(entries, function(v)
        paste(if (is.numeric(v)) sprintf("%.17g", v) else v, collapse = " "), "")
    writeLines(paste(names(entries), text), file)
}

# A pricer's results as numbers: the result columns of its one-row table
# (or the elements of its list, as pricers returned them before).
resultValues <- function(priced) {
    columns <- attr(priced, "resultColumns")
    unlist(if (is.null(columns)) priced else priced[columns], use.names = FALSE)
}

withoutData <- function(f) {
    attr(f, "skarvelData") <- NULL
    f
}

# The Monte Carlo model calibrated over the long horizon, given as a
# leverage; calibrated once, before any case uses it.
calibratedModel <- local({
    model <- NULL
    function() {
        if (is.null(model)) {
            model <<- HestonSLVMCModel(day, day + terms$longHorizonDays,
                                       markets$data$localVol, markets$data$process, mcParams)
            model$leverageFunction(0, heston$spot)
        }
        model
    }
})

processWith <- function(r, q) {
    HestonProcess(spot = heston$spot, r = r, q = q, kappa = heston$kappa,
                  theta = heston$theta, sigma = heston$sigma, rho = heston$rho,
                  v0 = heston$v0, mixingFactor = heston$mixingFactor)
}

markets <- list(
    data = list(
        process = processWith(heston$r, heston$q),
        leverage = leverage,
        constant = terms$constantLeverage,
        localVol = localVolFromGrid(localVolGrid$times, localVolGrid$spots,
                                    localVolGrid$values),
        calibrated = function() calibratedModel()),
    functions = list(
        process = processWith(function(t) 0.02, function(t) 0.01),
        leverage = withoutData(asLeverageFunction(leverage)),
        constant = function(t, s) 1,
        localVol = withoutData(localVolFromGrid(localVolGrid$times, localVolGrid$spots,
                                                localVolGrid$values)),
        calibrated = function() {
            modelLeverage <- calibratedModel()$leverageFunction
            function(t, s) modelLeverage(t, s)
        }))
stopifnot(heston$r == 0.02, heston$q == 0.01)

europeanCall <- function(market, leverageFct) {
    resultValues(hestonSLVOptionPricer(
        referenceDate = day, strike = terms$strike, optionType = "CALL",
        maturityDate = day + terms$maturityDays, hestonProcess = market$process,
        leverageFct = leverageFct, tGrid = terms$tGrid, xGrid = terms$xGrid,
        vGrid = terms$vGrid, dampingSteps = terms$dampingSteps,
        fdmScheme = terms$vanillaScheme))
}

calibratedValues <- function(Model, params, horizon, market) {
    days <- terms[[horizon]]
    model <- Model(day, day + days, market$localVol, market$process, params)
    leverageAt <- model$leverageFunction
    years <- days / 365
    unlist(lapply(terms$leverageAtSpots, function(s)
        vapply(terms$leverageAtTimes, function(fraction) leverageAt(fraction * years, s),
               numeric(1))))
}

packageCases <- list(
    "mc-calibration-short" = function(m)
        calibratedValues(HestonSLVMCModel, mcParams, "shortHorizonDays", m),
    "mc-calibration-long" = function(m)
        calibratedValues(HestonSLVMCModel, mcParams, "longHorizonDays", m),
    "forward-start" = function(m) resultValues(hestonSLVForwardOptionPricer(
        referenceDate = day, moneyness = terms$moneyness, resetDate = day + terms$resetDays,
        optionType = "CALL", maturityDate = day + terms$maturityDays,
        nPaths = terms$forwardPairs, hestonProcess = m$process, leverageFct = m$leverage)),
    "down-and-out" = function(m) resultValues(hestonSLVBarrierPricer(
        referenceDate = day, barrier = terms$barrier, rebate = terms$rebate,
        barrierType = "DOWNOUT", strike = terms$strike, optionType = "CALL",
        maturityDate = day + terms$maturityDays, hestonProcess = m$process,
        leverageFct = m$leverage, tGrid = terms$tGrid, xGrid = terms$xGrid,
        vGrid = terms$vGrid, dampingSteps = terms$dampingSteps,
        fdmScheme = terms$barrierScheme)),
    "double-no-touch" = function(m) resultValues(hestonSLVDoubleNoTouchBarrierPricer(
        referenceDate = day, barrierLo = terms$barrierLo, barrierHi = terms$barrierHi,
        rebate = terms$rebate, barrierType = "KNOCKOUT", strike = terms$doubleBarrierStrike,
        optionType = "CALL", payoffType = "CASHORNOTHING",
        maturityDate = day + terms$maturityDays, hestonProcess = m$process,
        leverageFct = m$leverage, tGrid = terms$tGrid, xGrid = terms$xGrid,
        vGrid = terms$vGrid, dampingSteps = terms$dampingSteps,
        fdmScheme = terms$doubleBarrierScheme)),
    "european" = function(m) europeanCall(m, m$leverage),
    "european-constant" = function(m) europeanCall(m, m$constant),
    "european-calibrated" = function(m) europeanCall(m, m$calibrated()),
    "fp-calibration-short" = function(m)
        calibratedValues(HestonSLVFDMModel, fdmParams, "shortHorizonDays", m),
    "fp-calibration-long" = function(m)
        calibratedValues(HestonSLVFDMModel, fdmParams, "longHorizonDays", m))

# What each case is, for the table.
caseLabels <- c(
    "mc-calibration-short" = "Monte Carlo calibration, 90 days",
    "mc-calibration-long" = "Monte Carlo calibration, 1 year",
    "forward-start" = "forward-start call, 1,024 antithetic pairs",
    "down-and-out" = "down-and-out call, 100/100/50",
    "double-no-touch" = "double no-touch, 100/100/50",
    "european" = "European call, 100/100/50",
    "european-constant" = "European call, constant leverage",
    "european-calibrated" = "European call, calibrated model as leverage",
    "fp-calibration-short" = "Fokker-Planck calibration, 90 days",
    "fp-calibration-long" = "Fokker-Planck calibration, 1 year")

# Seconds of one computation of `name` with the inputs `variant`, and its
# results. The calibrated model a case prices with is calibrated first.
timePackageCase <- function(name, variant) {
    if (name == "european-calibrated") calibratedModel()
    seconds <- system.time(values <- packageCases[[name]](markets[[variant]]),
                           gcFirst = TRUE)[["elapsed"]]
    list(seconds = seconds, values = unname(values))
}
