# The pricers of the named interface, one entry each: what the named pricer
# calls and how priceOptions() treats its arguments. A new pricer is a
# native function (a module entry or a .Call routine), an entry here and its
# R wrapper.
#
#   module      the module function the pricer calls, or
#   routine     the .Call routine it calls instead: the touches, which are no
#               module functions, and the forward-start pricer, whose routine
#               takes the module function's arguments and then its thread
#               count;
#   vectorised  the arguments that may hold one value per option;
#   minimumGrids the smallest grids whose price is within 1% of the price on
#               a grid four times finer (bench/minimum-grid.R measures them on
#               the pricers' default options, one dimension at a time, the
#               others at their defaults); NULL for a pricer without grids;
#   words       the vocabulary of its terms: "option" (optionWords) or
#               "touch" (touchWords);
#   moduleChecks whether the module's function of the same name is asked for
#               its own checks first (askModuleChecks()), so that what it
#               refuses gets its error (the pricers that share its name);
#   byMaturity  whether a NULL tGrid or xGrid is chosen by maturity
#               (gridsByMaturity()), and a table of prices checked for grid
#               errors (warnOfVanillaGridErrors()).
pricerEntry <- function(vectorised, module = NULL, routine = NULL, minimumGrids = NULL,
                       words = "option", moduleChecks = FALSE, byMaturity = FALSE) {
    list(module = module, routine = routine, vectorised = vectorised,
         minimumGrids = minimumGrids, words = words, moduleChecks = moduleChecks,
         byMaturity = byMaturity)
}

pricerTable <- list(
    hestonSLVOptionPricer = pricerEntry(
        module = "hestonSLVOptionPricer_",
        vectorised = c("strike", "optionType", "maturityDate"),
        minimumGrids = c(tGrid = 2, xGrid = 20, vGrid = 5), byMaturity = TRUE),
    hestonSLVBarrierPricer = pricerEntry(
        module = "hestonSLVBarrierPricer_",
        vectorised = c("barrier", "rebate", "barrierType", "strike", "optionType",
                       "maturityDate"),
        minimumGrids = c(tGrid = 3, xGrid = 17, vGrid = 9)),
    hestonSLVDoubleNoTouchBarrierPricer = pricerEntry(
        module = "hestonSLVDoubleNoTouchBarrierPricer_",
        vectorised = c("barrierLo", "barrierHi", "rebate", "strike", "maturityDate"),
        minimumGrids = c(tGrid = 20, xGrid = 17, vGrid = 10)),
    hestonSLVForwardOptionPricer = pricerEntry(
        module = "hestonSLVForwardOptionPricer", routine = "Skarvel_forwardOptionPricer",
        vectorised = c("moneyness", "resetDate", "optionType", "maturityDate"),
        moduleChecks = TRUE),
    bsDoubleNoTouchBarrierPricer = pricerEntry(
        module = "bsDoubleNoTouchBarrierPricer",
        vectorised = c("barrierLo", "barrierHi", "strike", "maturityDate"),
        moduleChecks = TRUE),
    hestonSLVTouchPricer = pricerEntry(
        routine = "Skarvel_hestonSLVTouchPricer",
        vectorised = c("barrier", "touchType", "payoffType", "payment", "maturityDate"),
        minimumGrids = c(tGrid = 20, xGrid = 20, vGrid = 13), words = "touch"),
    hestonSLVDoubleTouchPricer = pricerEntry(
        routine = "Skarvel_hestonSLVDoubleTouchPricer",
        vectorised = c("barrierLo", "barrierHi", "touchType", "payment", "maturityDate"),
        minimumGrids = c(tGrid = 41, xGrid = 25, vGrid = 14), words = "touch"))

# The exported pricers: the named ones and the module functions under their
# own names.
exportedPricers <- function() {
    modules <- vapply(pricerTable, function(entry)
        if (is.null(entry$module)) NA_character_ else entry$module, character(1))
    unique(c(names(pricerTable), modules[!is.na(modules)]))
}
