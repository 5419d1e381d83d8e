# The check of a calibrated leverage, warned of when a model calibrates
# (R/model-objects.R).

# A calibrated leverage that is not finite anywhere on its grid, or outside
# this band where the spot lies within `bodyDeviations` standard deviations
# of its start (variance: the larger of v0 and theta), is reported. Healthy
# calibrations stay inside the band there: a steep index smile at 1 week to
# 1 year, mixing factors 0.25 and 0.5, from 0.47 to 2.4 on the whole grid
# (bench/local-vol-repricing.R); a mild one on a 51 x 51 grid dips to 0.045
# and peaks at 5.5, but only in its wings, 4.4 deviations out. A calibration
# that diverges (the steep smile at a mixing factor of 1) passes 5 within 3
# deviations and reaches 7.6 by one year.
bodyDeviations <- 3
leverageBand <- c(0.01, 5)

# Where the grid of a calibrated leverage is not finite, or leaves the band
# in the body of the spot's distribution under `process`: a data frame of
# time, spot and value, the worst points first (non-finite values, then the
# farthest from the band, in log).
leverageProblems <- function(grid, process) {
    points <- do.call(rbind, lapply(seq_along(grid$times), function(i) {
        data.frame(time = grid$times[i], spot = grid$spots[[i]],
                   leverage = grid$values[seq_along(grid$spots[[i]]), i])
    }))
    deviation <- sqrt(max(process@v0, process@theta) * pmax(points$time, 1 / daysPerYear))
    inBody <- abs(log(points$spot / process@spot)) <= bodyDeviations * deviation
    bad <- !is.finite(points$leverage) |
        (inBody & (points$leverage < leverageBand[1] | points$leverage > leverageBand[2]))
    points <- points[bad, , drop = FALSE]
    distance <- ifelse(is.finite(points$leverage),
                       pmax(log(leverageBand[1] / pmax(points$leverage, 1e-300)),
                            log(points$leverage / leverageBand[2])), Inf)
    points[order(-distance, points$time), , drop = FALSE]
}

warnIfUnhealthy <- function(model) {
    problems <- leverageProblems(model[["grid"]], model[["inputs"]]$hestonProcess)
    if (nrow(problems) == 0) return(invisible(FALSE))
    first <- problems[1, ]
    nonFinite <- sum(!is.finite(problems$leverage))
    what <- if (nonFinite > 0) {
        sprintf("is not finite at %d points of its grid (%s", nonFinite,
                format(first$leverage))
    } else {
        sprintf("leaves [%s, %s] at %d points of its grid within %d standard deviations of the spot (%s",
                format(leverageBand[1]),
                format(leverageBand[2]), nrow(problems), bodyDeviations,
                format(first$leverage, digits = 4))
    }
    inputs <- model[["inputs"]]
    cause <- localVolCause(inputs, first)
    warning(sprintf(paste0("%s: the calibrated leverage %s at time %s, spot %s, the worst). ",
                           "%sIts prices are not to be trusted: see ?%s for why ",
                           "(%s) and what to try"),
                    inputs$class, what, format(first$time, digits = 4),
                    format(first$spot, digits = 6), cause, inputs$class,
                    if (nzchar(cause)) "a spiking local volatility, localVolCap"
                    else "Feller's condition, the mixing factor, the grid"),
            call. = FALSE)
    invisible(TRUE)
}

# The local volatility is the cause of a leverage out of the band where it
# alone needs one: where it exceeds the band's top times the volatility of
# the process (the square root of the larger of v0 and theta). Then a
# sentence naming it and sqrt(E[v | S]) there (the local volatility over the
# leverage), else "".
localVolCause <- function(inputs, point) {
    process <- inputs$hestonProcess
    handed <- tryCatch(surfaceValues(inputs$localVol, point$time, point$spot),
                       error = function(e) NA_real_)
    given <- tryCatch(surfaceValues(userLocalVol(inputs$localVol), point$time, point$spot),
                      error = function(e) NA_real_)
    if (!isTRUE(given > leverageBand[2] * sqrt(max(process@v0, process@theta)))) return("")
    sprintf(paste0("The local volatility is the cause: it is %s there%s, against ",
                   "sqrt(E[v | S]) = %s (the local volatility over the leverage). "),
            format(given, digits = 4),
            if (isTRUE(handed < given)) sprintf(" (%s as handed to the calibration)",
                                                 format(handed, digits = 4)) else "",
            format(handed / point$leverage, digits = 3))
}
