# The smallest finite-difference grids worth pricing on: for each pricer and
# each grid dimension (the other two at the pricer's defaults), the smallest
# size n from which on every price on n points is within 1% of the price on
# 4n points. The named pricers refuse smaller grids (the table of pricers,
# R/pricer-table.R, keeps the figures this prints).
#
#   R_LIBS=.lib Rscript bench/minimum-grid.R [pricer ...]
suppressMessages(library(Skarvel))
today <- Sys.Date()
process <- HestonProcess(r = 0.02, q = 0.01)
unit <- function(t, s) 1
defaults <- list(tGrid = NA, xGrid = 100, vGrid = 50)
pricers <- list(
    vanilla = list(tGrid = 25, price = function(g) hestonSLVOptionPricer_(
        today, 100, "CALL", "EUROPEAN", today + 365, process, unit, g$tGrid, g$xGrid,
        g$vGrid, 0, "ModifiedCraigSneyd")$value),
    barrier = list(tGrid = 100, price = function(g) hestonSLVBarrierPricer_(
        today, 90, 0, "DOWNOUT", 100, "CALL", today + 365, process, unit, g$tGrid,
        g$xGrid, g$vGrid, 0, "ModifiedCraigSneyd")$value),
    doubleNoTouch = list(tGrid = 100, price = function(g) hestonSLVDoubleNoTouchBarrierPricer_(
        today, 80, 120, 0, "KNOCKOUT", 0, "CALL", "CASHORNOTHING", today + 365, process,
        unit, g$tGrid, g$xGrid, g$vGrid, 0, "Hundsdorfer")$value),
    oneTouch = list(tGrid = 100, price = function(g) .Call(
        "Skarvel_hestonSLVTouchPricer", today, 90, "ONETOUCH", "CASHORNOTHING", "ATEXPIRY",
        today + 365, process, unit, g$tGrid, g$xGrid, g$vGrid, 0, "ModifiedCraigSneyd",
        PACKAGE = "Skarvel")$value),
    doubleOneTouch = list(tGrid = 100, price = function(g) .Call(
        "Skarvel_hestonSLVDoubleTouchPricer", today, 80, 120, "ONETOUCH", "ATEXPIRY",
        today + 365, process, unit, g$tGrid, g$xGrid, g$vGrid, 0, "Hundsdorfer",
        PACKAGE = "Skarvel")$value))
# Pricers named on the command line run alone (bench/minimum-grid.R oneTouch).
only <- commandArgs(trailingOnly = TRUE)
if (length(only)) pricers <- pricers[only]
sizes <- 1:40
rows <- list()
for (pricer in names(pricers)) {
    grid <- defaults
    grid$tGrid <- pricers[[pricer]]$tGrid
    for (dimension in names(defaults)) {
        price <- function(n) {
            g <- grid
            g[[dimension]] <- n
            tryCatch(pricers[[pricer]]$price(g), error = function(e) NA_real_)
        }
        within <- vapply(sizes, function(n) {
            if (dimension != "tGrid" && n < 2) return(FALSE)  # 0 and 1 are refused
            fine <- price(4 * n)
            coarse <- price(n)
            is.finite(coarse) && abs(coarse - fine) <= 0.01 * abs(fine)
        }, logical(1))
        # the first size from which every larger one tried is within 1%
        failing <- which(!within)
        minimum <- if (length(failing)) sizes[max(failing)] + 1 else sizes[1]
        rows[[length(rows) + 1]] <- data.frame(pricer = pricer, dimension = dimension,
                                               minimum = minimum)
    }
}
print(do.call(rbind, rows), row.names = FALSE)
