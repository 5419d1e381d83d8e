# What the R constructors of the calibrated models hand the library besides
# what the user gave: the settings a user left to be chosen by horizon, the
# local volatility capped where the user asks, and, for the Monte Carlo
# calibration, the local volatility read part of a time step later.

# Called once by each R constructor of a calibrated model, in its frame
# `env`, after the dates are checked: replaces `params` and `localVol` there
# by what the library is to calibrate with. Settings of another class, or
# invalid ones, are left for the library to refuse.
prepareCalibration <- function(name, env) {
    params <- env$params
    localVol <- env$localVol
    horizon <- yearFraction(env$referenceDate, env$endDate)
    cap <- env$localVolCap
    if (!is.null(cap)) {
        if (!is.numeric(cap) || length(cap) != 1 || !positive(cap)) {
            stop("localVolCap must be a single positive number, or NULL for none",
                 call. = FALSE)
        }
        warnWhereCapBites(name, localVol, cap, horizon, env$hestonProcess)
        localVol <- cappedLocalVol(localVol, cap)
    }
    if (name == "HestonSLVFDMModel" && methods::is(params, "HestonSLVFDMParams")) {
        params <- withHorizonDefaults(params, horizon)
    }
    if (name == "HestonSLVMCModel" && methods::is(params, "HestonSLVMCParams")) {
        params <- withMandatoryDates(params, env$referenceDate, env$endDate, env$localVol)
        # The grid needs a valid count of steps; other slots are the library's.
        steps <- params@timeStepsPerYear
        if (horizon > 0 && hasKind(steps, "count") && steps >= 1) {
            localVol <- stepAheadLocalVol(localVol, monteCarloCalibrationTimes(
                env$referenceDate, env$endDate, params), mcStepFraction)
        }
    }
    assign("params", params, envir = env)
    assign("localVol", localVol, envir = env)
    invisible(NULL)
}

# The settings with their unset slots filled for a calibration over `years`.
withHorizonDefaults <- function(params, years) {
    defaults <- fdmHorizonDefaults(years)
    for (name in names(defaults)) {
        if (unsetSlot(params, name)) slot(params, name) <- defaults[[name]]
    }
    params
}

# The Monte Carlo settings with unset mandatory dates filled: the quoted
# maturities of the local volatility (if it has quotes) and every day of the
# first weeks, up to the end date.
withMandatoryDates <- function(params, referenceDate, endDate, localVol) {
    if (!unsetSlot(params, "mandatoryDates")) return(params)
    quoted <- attr(userLocalVol(localVol), "skarvelData")$quotes$maturity
    dates <- sort(unique(c(as.Date(quoted), referenceDate + seq_len(mcDailyDays))))
    params@mandatoryDates <- dates[dates > referenceDate & dates <= endDate]
    params
}

isValid <- function(object) {
    isTRUE(tryCatch({ methods::validObject(object); TRUE }, error = function(e) FALSE))
}

# The nodes of the Monte Carlo calibration's time grid, as QuantLib builds it.
monteCarloCalibrationTimes <- function(referenceDate, endDate, params) {
    # Settings saved before the slot existed have no mandatory dates.
    dates <- if (.hasSlot(params, "mandatoryDates")) as.numeric(params@mandatoryDates) else numeric()
    .Call("Skarvel_monteCarloCalibrationTimes", referenceDate, endDate,
          params@timeStepsPerYear, dates, PACKAGE = "Skarvel")
}

# f(t, s) read `fraction` of a step of the grid `times` later: at t in
# [t_i, t_(i+1)) the value at t + fraction (t_(i+1) - t_i) (the first and
# last steps before and after the grid). The library builds the native
# surface of the same numbers.
stepAheadLocalVol <- function(f, times, fraction = 1) {
    steps <- diff(times)
    withSkarvelData(function(t, s) {
        i <- findInterval(t, times)
        f(t + fraction * steps[pmin(pmax(i, 1), length(steps))], s)
    }, "stepAheadSurface", surface = f, times = as.numeric(times),
    fraction = as.numeric(fraction))
}

# The smaller of f(t, s) and `cap`.
cappedLocalVol <- function(f, cap) {
    withSkarvelData(function(t, s) pmin(f(t, s), cap), "cappedSurface", surface = f,
                    cap = as.numeric(cap))
}

# The local volatility the user gave, under the package's adjustments.
userLocalVol <- function(f) {
    while (skarvelDataKind(f) %in% c("cappedSurface", "stepAheadSurface")) {
        f <- attr(f, "skarvelData")$surface
    }
    f
}

# What the package did to the user's local volatility, in words ("" if
# nothing).
localVolAdjustments <- function(f) {
    words <- character()
    while (skarvelDataKind(f) %in% c("cappedSurface", "stepAheadSurface")) {
        data <- attr(f, "skarvelData")
        words <- c(words, if (data$kind == "cappedSurface")
            sprintf("capped at %s", format(data$cap)) else stepAheadWords(data$fraction))
        f <- data$surface
    }
    paste(rev(words), collapse = ", ")
}

# How much later a step-ahead surface reads (surfaces saved before the
# fraction existed read a whole step later).
stepAheadWords <- function(fraction) {
    if (is.null(fraction) || fraction == 1) return("read one time step later")
    if (fraction == 0.5) return("read half a time step later")
    sprintf("read %s of a time step later", format(fraction))
}

# Values of f at the pairs (t, s): one vectorised call where f allows it,
# else one call per pair.
surfaceValues <- function(f, t, s) {
    values <- tryCatch(suppressWarnings(f(t, s)), error = function(e) NULL)
    if (is.numeric(values) && length(values) == length(t)) return(as.numeric(values))
    mapply(function(u, x) as.numeric(f(u, x))[1], t, s)
}

# Warns where the local volatility exceeds the cap in the body of the spot's
# distribution over the horizon (5 standard deviations, at the larger of v0
# and theta), naming the largest value and where it lies.
warnWhereCapBites <- function(name, f, cap, horizon, process) {
    if (!methods::is(process, "HestonProcess") || !(horizon > 0)) return(invisible(FALSE))
    deviation <- sqrt(max(process@v0, process@theta) * horizon)
    times <- seq(0, horizon, length.out = 101)
    spots <- process@spot * exp(seq(-5, 5, length.out = 201) * deviation)
    grid <- expand.grid(t = times, s = spots)
    values <- surfaceValues(f, grid$t, grid$s)
    above <- which(values > cap)
    if (length(above) == 0) return(invisible(FALSE))
    worst <- above[which.max(values[above])]
    warning(sprintf(paste0("%s: localVolCap %s bites: the local volatility exceeds it at %d of ",
                           "%d points from t = %s to %s, spot %s to %s; it reaches %s at ",
                           "t = %s, spot %s"),
                    name, format(cap), length(above), nrow(grid),
                    format(min(grid$t[above]), digits = 3), format(max(grid$t[above]), digits = 3),
                    format(min(grid$s[above]), digits = 5), format(max(grid$s[above]), digits = 5),
                    format(values[worst], digits = 4), format(grid$t[worst], digits = 3),
                    format(grid$s[worst], digits = 5)),
            call. = FALSE)
    invisible(TRUE)
}
