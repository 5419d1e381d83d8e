# Functions that stand for data. A curve or surface the package makes from
# numbers, tables or a calibrated model is an ordinary R function that also
# carries the attribute "skarvelData": a list whose element `kind` names what
# it stands for, the data in the other elements. The library builds the native
# QuantLib curve or surface of that kind instead of calling the function back,
# and the function returns the same numbers. The kinds (the library's table,
# vocabulary("dataKind"), with the elements each reads):
#   "flatRate"         rate: one number (a rate function of t)
#   "zeroCurve"        times, rates: zero rates linear in t, flat beyond
#   "constantSurface"  value: one number (a function of (t, s))
#   "gridSurface"      times, spots, values (times by spots): bilinear, flat
#                      outside the grid
#   "calibratedModel"  model: the external pointer of a live calibrated model
#                      instance (valid in its own session only): its leverage
#   "hestonLocalVolSurface"  model: likewise, of a HestonLocalVolSurface
#                      instance: its local volatility
#   "savedLeverage"    times, spots (one vector per time), values (spots by
#                      times), lowerExtrapolation, upperExtrapolation: the
#                      grid of a calibrated model's leverage, read back from a
#                      file (R/model-objects.R)
# Every element but `model` is plain data, so the functions survive saveRDS()
# and travel to parallel workers.
withSkarvelData <- function(f, kind, ...) {
    # The kinds are the library's (vocabulary()): data of another kind would
    # silently be called back in R.
    kinds <- vocabulary("dataKind")
    if (!kind %in% kinds$words) stop(kinds$unknown, ": ", kind, call. = FALSE)
    attr(f, "skarvelData") <- list(kind = kind, ...)
    f
}

skarvelDataKind <- function(f) {
    kind <- attr(f, "skarvelData")$kind
    if (is.character(kind) && length(kind) == 1) kind else NA_character_
}
