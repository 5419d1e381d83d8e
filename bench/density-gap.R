# Where the repricing from a Fokker-Planck calibration's density and the
# per-quote finite-difference pricing of the same model part, case by case:
#   heston:     no calibration: the finite-difference pricer on a plain Heston
#               process (leverage 1) against the Heston closed form, at the
#               report's grid and at a finer one (the pricer's own error);
#   flat:       a flat local volatility of 0.2 calibrated over a year at two
#               Fokker-Planck grids; the density and the finite-difference
#               pricer at two grids against 0.2 (every one of them should
#               give 0.2);
#   bracketing: the density of a date that is the calibration's last time
#               step against the same date bracketed by two time steps of a
#               calibration a day longer;
#   index:      the steep index-like surface of bench/density-repricing.R
#               over 3 years, the quotes from one month on: density against
#               the finite-difference pricer at the report's grid (and at a
#               finer one on every sixth quote), and each against the quotes,
#               for each Fokker-Planck grid given (xGrid vGrid pairs);
#   wing:       the same model's quotes from one month to six months by the
#               finite-difference pricer at the report's grid and at two finer
#               ones: how far the check itself is from converged (not run by
#               default: about 2,000 core-seconds; BENCH_WORKERS=n runs it
#               over n local workers);
#   converged:  the model's own density (keepDensity()'s default) of the same
#               model against the finite-difference pricer at the report's
#               grid and at a finer one, every quote from one month on: which
#               of the two the density is nearer (not run by default: about
#               3,000 core-seconds; BENCH_WORKERS as for wing).
# All on one OpenMP thread:
#     OMP_NUM_THREADS=1 R_LIBS=.lib Rscript bench/density-gap.R [case ...] [xGrid vGrid ...]
library(Skarvel)
source("bench/quote-strikes.R")

arguments <- commandArgs(trailingOnly = TRUE)
cases <- arguments[is.na(suppressWarnings(as.numeric(arguments)))]
if (!length(cases)) cases <- c("heston", "flat", "bracketing", "index")
# The Fokker-Planck grids of the index case: pairs of numbers among the
# arguments, by default the default grid.
numbers <- as.numeric(arguments[!is.na(suppressWarnings(as.numeric(arguments)))])
indexGrids <- if (length(numbers) >= 2) split(numbers, rep(seq_len(length(numbers) %/% 2), each = 2)) else
    list(c(101, 201))
today <- Sys.Date()
loadAverage <- function() as.numeric(strsplit(readLines("/proc/loadavg"), " ")[[1]][1])
cat(sprintf("load average %.1f on %d cores\n", loadAverage(), parallel::detectCores()))

process <- HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1.2, theta = 0.05,
                         sigma = 0.66, rho = -0.75, v0 = 0.03, mixingFactor = 0.5)
reportGrid <- list(tGridPerYear = 200, xGrid = 400, vGrid = 100)
fineGrid <- list(tGridPerYear = 800, xGrid = 800, vGrid = 200)

fdVols <- function(model, quotes, grid, ...) {
    do.call(repricingReport, c(list(model, quotes, method = "finiteDifference", ...), grid))$modelVol
}
volPoints <- function(x) sprintf("%7.3f", 100 * x)
showTable <- function(table) {
    table[] <- lapply(table, function(column)
        if (is.double(column) && !inherits(column, "Date")) round(column, 4) else column)
    print(table, row.names = FALSE)
}

if ("heston" %in% cases) {
    # The SLV process's variance moves with sigma times the mixing factor.
    heston <- HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1.2, theta = 0.05,
                            sigma = 0.66 * 0.5, rho = -0.75, v0 = 0.03)
    quotes <- hestonImpliedVolQuotes(today, today + c(30, 91, 365),
                                     list(c(90, 100, 110), c(85, 100, 115), c(75, 100, 125)),
                                     heston)
    table <- data.frame(maturity = quotes$maturity, strike = quotes$strike,
                        closedForm = 100 * quotes$impliedVol)
    for (grid in list(report = reportGrid, fine = fineGrid)) {
        vols <- vapply(seq_len(nrow(quotes)), function(i) {
            t <- yearFraction(today, quotes$maturity[i])
            hestonSLVOptionPricer(today, quotes$strike[i], if (quotes$strike[i] < 100) "PUT" else "CALL",
                                  "EUROPEAN", quotes$maturity[i], heston, 1,
                                  max(50, ceiling(grid$tGridPerYear * t)), grid$xGrid,
                                  grid$vGrid, 2)$impliedVol
        }, numeric(1))
        table[[sprintf("fd%dx%dx%d", grid$xGrid, grid$vGrid, grid$tGridPerYear)]] <-
            100 * vols - table$closedForm
    }
    cat("\nheston: finite-difference pricer minus the Heston closed form (vol points)\n",
        "(the pricer reads leverage 1 on the Heston process itself)\n", sep = "")
    showTable(table)
}

if ("flat" %in% cases) {
    quotes <- impliedVolQuotes(rep(today + c(30, 91, 182, 365), each = 3),
                               rep(c(85, 100, 115), 4), 0.2)
    flatGrids <- list(c(101, 201), c(201, 201), c(401, 201), c(101, 401))
    for (k in seq_along(flatGrids)) {
        fp <- flatGrids[[k]]
        params <- keepDensity(HestonSLVFDMParams(xGrid = fp[1], vGrid = fp[2]),
                              unique(quotes$maturity), from = "calibration")
        model <- HestonSLVFDMModel(today, today + 365, 0.2, process, params)
        seconds <- system.time(keptDensity(model))[["elapsed"]]
        table <- data.frame(maturity = quotes$maturity, strike = quotes$strike,
                            density = 100 * repricingReport(model, quotes)$modelVol - 20)
        # The finer pricer on the first grid only: it agrees with the
        # report's grid to a few thousandths.
        for (grid in if (k == 1) list(reportGrid, fineGrid) else list(reportGrid)) {
            table[[sprintf("fd%dx%dx%d", grid$xGrid, grid$vGrid, grid$tGridPerYear)]] <-
                100 * fdVols(model, quotes, grid) - 20
        }
        cat(sprintf("\nflat 0.2, Fokker-Planck %d x %d (calibration %.1f s): model vol - 0.2 (vol points)\n",
                    fp[1], fp[2], seconds))
        showTable(table)
    }
}

if ("bracketing" %in% cases) {
    quoteDates <- today + c(91, 365)
    quotes <- impliedVolQuotes(rep(quoteDates, each = 5), rep(c(80, 90, 100, 110, 120), 2),
                               0.2)
    steep <- function(t, s) 0.2 + 0.1 * pmax(-1, pmin(1, log(100 / s))) + 0.02 * t
    vols <- lapply(c(onStep = 0, bracketed = 1), function(extraDays) {
        ends <- quoteDates + extraDays
        unlist(lapply(seq_along(ends), function(i) {
            params <- keepDensity(HestonSLVFDMParams(tMinStepsPerYear = 100), quoteDates[i],
                                  from = "calibration")
            model <- HestonSLVFDMModel(today, ends[i], steep, process, params)
            repricingReport(model, quotes[quotes$maturity == quoteDates[i], ])$modelVol
        }))
    })
    cat("\nbracketing: density vol of a date on the last time step, and bracketed by two\n",
        "steps of a calibration one day longer (vol points)\n", sep = "")
    showTable(data.frame(maturity = quotes$maturity, strike = quotes$strike,
                         onStep = 100 * vols$onStep, bracketed = 100 * vols$bracketed,
                         difference = 100 * (vols$bracketed - vols$onStep)))
}

workers <- as.integer(Sys.getenv("BENCH_WORKERS", "1"))
if (workers > 1) future::plan(future::multisession, workers = workers)

if (any(c("index", "wing", "converged") %in% cases)) {
    days <- c(7, 14, 30, 61, 91, 182, 273, 365, 547, 730, 1095)
    quotes <- hestonImpliedVolQuotes(today, today + days,
                                     Map(strikesAt, seq_along(days), days / 365), process)
    localVol <- localVolFromImpliedVols(today, quotes, hestonProcess = process)
    surface <- localVol$localVol
    accepted <- c(6.3, 1199)
    clampedLocalVol <- function(t, s) surface(t, min(max(s, accepted[1]), accepted[2]))
    quotes <- quotes[as.numeric(quotes$maturity - today) >= 30, ]
}

if ("wing" %in% cases) {
    model <- HestonSLVFDMModel(today, today + max(days), clampedLocalVol, process,
                               HestonSLVFDMParams())
    short <- quotes[as.numeric(quotes$maturity - today) <= 182, ]
    grids <- list(reportGrid, list(tGridPerYear = 800, xGrid = 800, vGrid = 200),
                  list(tGridPerYear = 1600, xGrid = 1200, vGrid = 200))
    vols <- sapply(grids, function(grid) fdVols(model, short, grid))
    cat("\nwing: the finite-difference pricer at finer grids minus at the report's grid\n",
        "(vol points; quotes from one month to six months, default Fokker-Planck calibration)\n",
        sep = "")
    table <- data.frame(days = as.numeric(short$maturity - today), strike = short$strike,
                        report = 100 * vols[, 1])
    for (k in 2:3) {
        table[[sprintf("fd%dx%dx%d", grids[[k]]$xGrid, grids[[k]]$vGrid, grids[[k]]$tGridPerYear)]] <-
            100 * (vols[, k] - vols[, 1])
    }
    showTable(table)
}

if ("converged" %in% cases) {
    model <- HestonSLVFDMModel(today, today + max(days), clampedLocalVol, process,
                               keepDensity(HestonSLVFDMParams(), unique(quotes$maturity)))
    density <- repricingReport(model, quotes)$modelVol
    fd <- fdVols(model, quotes, reportGrid)
    fine <- fdVols(model, quotes, fineGrid)
    gaps <- data.frame(days = as.numeric(quotes$maturity - today), strike = quotes$strike,
                       densityToReport = 100 * abs(density - fd),
                       densityToFine = 100 * abs(density - fine),
                       reportToFine = 100 * abs(fd - fine))
    cat(sprintf("\nconverged: the model's density against the pricer at the report's grid (%d x %d, %d a year) and at %d x %d, %d a year\n",
                reportGrid$xGrid, reportGrid$vGrid, reportGrid$tGridPerYear, fineGrid$xGrid,
                fineGrid$vGrid, fineGrid$tGridPerYear))
    cat(sprintf("  %d quotes from one month on (vol points): density - report grid mean %.4f max %.4f; density - finer grid mean %.4f max %.4f; report grid - finer grid mean %.4f max %.4f\n",
                nrow(quotes), mean(gaps$densityToReport), max(gaps$densityToReport),
                mean(gaps$densityToFine), max(gaps$densityToFine), mean(gaps$reportToFine),
                max(gaps$reportToFine)))
    cat("  by maturity, mean and max of each:\n")
    showTable(merge(aggregate(cbind(densityToReport, densityToFine, reportToFine) ~ days, gaps, mean),
                    aggregate(cbind(densityToReport, densityToFine, reportToFine) ~ days, gaps, max),
                    by = "days", suffixes = c(".mean", ".max")))
    cat("  the largest gaps to the report's grid:\n")
    showTable(gaps[order(-gaps$densityToReport)[1:6], ])
}

if ("index" %in% cases) {
    for (fp in indexGrids) {
        params <- keepDensity(HestonSLVFDMParams(xGrid = fp[1], vGrid = fp[2]),
                              unique(quotes$maturity), from = "calibration")
        model <- HestonSLVFDMModel(today, today + max(days), clampedLocalVol, process, params)
        seconds <- system.time(keptDensity(model))[["elapsed"]]
        density <- repricingReport(model, quotes)$modelVol
        fd <- fdVols(model, quotes, reportGrid)
        # The finer pricer on every sixth quote.
        some <- seq(1, nrow(quotes), by = 6)
        fine <- fdVols(model, quotes[some, ], fineGrid)
        gap <- function(a, b) sprintf("mean %.3f, max %.3f", mean(abs(100 * (a - b))),
                                      max(abs(100 * (a - b))))
        cat(sprintf("\nindex, 3 years, %d quotes from one month on, Fokker-Planck %d x %d (calibration %.1f s), vol points:\n",
                    nrow(quotes), fp[1], fp[2], seconds))
        cat(sprintf("  |density - FD| %s; against the quotes: density %s, FD %s\n",
                    gap(density, fd), gap(density, quotes$impliedVol),
                    gap(fd, quotes$impliedVol)))
        cat(sprintf("  on %d of them: |FD - fine FD| %s, |density - fine FD| %s\n", length(some),
                    gap(fd[some], fine), gap(density[some], fine)))
        byMaturity <- data.frame(days = as.numeric(quotes$maturity - today),
                                 densityError = 100 * (density - quotes$impliedVol),
                                 fdError = 100 * (fd - quotes$impliedVol),
                                 gap = 100 * abs(density - fd))
        showTable(aggregate(cbind(abs(densityError), abs(fdError), gap) ~ days, byMaturity,
                            mean))
        cat("  the largest gaps (errors against the quotes):\n")
        worst <- order(-byMaturity$gap)[1:4]
        showTable(data.frame(byMaturity[worst, ], strike = quotes$strike[worst]))
        # Where the calibrated leverage has values of its own: beyond its
        # spot grid at a time it is held flat (QuantLib's extrapolation code 0).
        grid <- Skarvel:::calibratedLeverageGrid(model)
        early <- findInterval(c(0.01, 0.05, 0.1, 0.25), grid$times)
        cat(sprintf("  leverage grid: spots %s at t = %s; extrapolation codes %g, %g\n",
                    paste(sprintf("%.0f-%.0f", sapply(grid$spots[early], min),
                                  sapply(grid$spots[early], max)), collapse = ", "),
                    paste(sprintf("%.3f", grid$times[early]), collapse = ", "),
                    grid$lowerExtrapolation, grid$upperExtrapolation))
    }
}
cat(sprintf("load average at the end %.1f\n", loadAverage()))
