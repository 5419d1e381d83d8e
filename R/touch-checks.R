# The touch pricers' own checks, asked by priceOptions() for the arguments of
# hestonSLVTouchPricer() and hestonSLVDoubleTouchPricer().

# The touch words of the library (vocabulary(); the payoff's as
# "touchPayoffType"), refused with its texts and the rows; a no-touch pays at
# maturity only.
touchWordArguments <- c(touchType = "touchType", payoffType = "touchPayoffType",
                        payment = "payment")

checkTouchWords <- function(arguments) {
    for (a in intersect(names(touchWordArguments), names(arguments))) {
        x <- arguments[[a]]
        table <- vocabulary(touchWordArguments[[a]])
        bad <- !is.na(x) & !toupper(x) %in% table$words
        if (!is.character(x) || any(bad)) {
            stop(paste0(table$unknown, ", not ", valueText(x[bad]),
                        rowsText(which(bad), length(x))), call. = FALSE)
        }
    }
    n <- max(lengths(arguments[c("touchType", "payment")]))
    atHit <- which(rep_len(toupper(arguments$touchType) == "NOTOUCH", n) &
                   rep_len(toupper(arguments$payment) == "ATHIT", n))
    if (length(atHit)) {
        stop(paste0("a no-touch pays at maturity: payment must be \"ATEXPIRY\"",
                    rowsText(atHit, n)), call. = FALSE)
    }
}

# A touch whose barrier is at the spot, or outside two barriers, is touched
# at the start.
checkTouchBarriers <- function(arguments) {
    spot <- arguments$hestonProcess@spot
    if (!is.null(arguments$barrier)) {
        atSpot <- which(!is.na(arguments$barrier) & arguments$barrier == spot)
        if (length(atSpot)) {
            stop(sprintf("a barrier of %s is at the spot: the option is touched at the start%s",
                         format(spot), rowsText(atSpot, length(arguments$barrier))),
                 call. = FALSE)
        }
        return(invisible())
    }
    lo <- arguments$barrierLo
    hi <- arguments$barrierHi
    outside <- which(!is.na(lo) & !is.na(hi) & lo < hi & (spot <= lo | spot >= hi))
    if (length(outside)) {
        stop(sprintf("the spot %s is not strictly between barrierLo %s and barrierHi %s: the option is touched at the start%s",
                     format(spot), format(lo[outside[1]]), format(hi[outside[1]]),
                     rowsText(outside, length(lo))), call. = FALSE)
    }
}
