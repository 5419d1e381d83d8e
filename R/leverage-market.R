# The market a calibrated leverage was calibrated with, and the pricers'
# refusal of a leverage used with another. A leverage made from a calibrated
# model (asLeverageFunction(), a leverageTable() of it) carries the attribute
# "skarvelMarket": list(referenceDate, process, model): the reference date,
# the parameters of the Heston process (named numbers, `marketSlots`; plain
# data, so that a table saved and read back is identical to itself) and a
# description of the calibration. A leverage made by hand carries none.

# The slots compared, exactly: a leverage reproduces its local volatility
# only with the process it was calibrated for. The rate functions are not
# compared (two equal curves need not be identical functions).
marketSlots <- c("spot", "v0", "kappa", "theta", "sigma", "rho", "mixingFactor")

processParameters <- function(process) {
    vapply(marketSlots, function(slot)
        if (slot == "mixingFactor" && !.hasSlot(process, slot)) 1 else
            as.numeric(methods::slot(process, slot)), numeric(1))
}

# The market of a calibration on `referenceDate` with `process`, described by
# `model`.
calibrationMarket <- function(referenceDate, process, model) {
    list(referenceDate = checkDates(referenceDate, "referenceDate"),
         process = processParameters(process), model = model)
}

describeMarket <- function(market) {
    p <- as.list(market$process)
    sprintf("calibrated on %s with spot %s, v0 %s, kappa %s, theta %s, sigma %s, rho %s, mixing factor %s",
            format(market$referenceDate), format(p$spot), format(p$v0), format(p$kappa),
            format(p$theta), format(p$sigma), format(p$rho), format(p$mixingFactor))
}

# The leverage `f` without its market when `allowOtherMarket` is TRUE: no
# pricer checks it then.
withMarketChecked <- function(f, allowOtherMarket) {
    if (!is.logical(allowOtherMarket) || length(allowOtherMarket) != 1 ||
        is.na(allowOtherMarket)) {
        refuseArgument("allowOtherMarket", "TRUE or FALSE", allowOtherMarket)
    }
    if (allowOtherMarket) attr(f, "skarvelMarket") <- NULL
    f
}

# Refuses `leverage` (a function of (t, s)) when it carries a market other
# than `referenceDate` and `process`, naming what differs.
checkLeverageMarket <- function(leverage, referenceDate, process, name = "leverageFct") {
    market <- attr(leverage, "skarvelMarket")
    if (is.null(market)) {
        return(invisible())
    }
    differences <- character()
    referenceDate <- checkDates(referenceDate, "referenceDate")
    if (!identical(as.numeric(referenceDate), as.numeric(market$referenceDate))) {
        differences <- sprintf("referenceDate %s there, %s here", format(market$referenceDate),
                               format(referenceDate))
    }
    here <- processParameters(process)
    for (slot in marketSlots) {
        there <- market$process[[slot]]
        if (!identical(there, here[[slot]])) {
            differences <- c(differences, sprintf("%s %s there, %s here", slot,
                                                  format(there, digits = 15),
                                                  format(here[[slot]], digits = 15)))
        }
    }
    if (length(differences)) {
        stop(sprintf(paste0("%s is the leverage of the %s, with another market than this ",
                            "pricing: %s. Price with the reference date and the Heston process ",
                            "it was calibrated with, or, to use it with another on purpose, ",
                            "give asLeverageFunction(<model or table>, allowOtherMarket = TRUE)"),
                     name, market$model, paste(differences, collapse = "; ")), call. = FALSE)
    }
    invisible()
}
