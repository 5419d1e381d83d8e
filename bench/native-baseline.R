# The package against a native C++ baseline, side by side in one run: each
# case of bench/native/cases.R computed by
#   (a) the package with numbers and tables as inputs,
#   (b) the package with user-written R functions returning the same values,
#   (c) the native program bench/native/ (QuantLib alone, with native curves
#       and surfaces, building the objects the package builds),
# in interleaved rounds, all on one core with one OpenMP thread. Prints the
# median times, the ratios to the native program, and how closely the
# results agree (largest relative difference over a case's results).
#     Rscript bench/native-baseline.R [library] [program] [rounds]
# `make bench` builds the program and runs this with bench/.lib-fast; the
# core is the last one of the machine, or SKARVEL_BENCH_CPU.
args <- commandArgs(trailingOnly = TRUE)
library <- normalizePath(if (length(args) >= 1) args[[1]] else ".lib")
program <- normalizePath(if (length(args) >= 2) args[[2]] else "bench/.native/skarvel-native")
rounds <- if (length(args) >= 3) as.integer(args[[3]]) else 3L
cpu <- Sys.getenv("SKARVEL_BENCH_CPU", as.character(parallel::detectCores() - 1))
loadAverage <- function() as.numeric(strsplit(readLines("/proc/loadavg"), " ")[[1]][1])

session <- callr::r_session$new(callr::r_session_options(
    libpath = c(library, .libPaths()), env = c(OMP_NUM_THREADS = "1")))
on.exit(session$close())
system2("taskset", c("-p", "-c", cpu, session$get_pid()), stdout = FALSE)
invisible(session$run(function(file) sys.source(file, envir = globalenv()),
                      list(normalizePath("bench/native/cases.R"))))
inputs <- tempfile("native-inputs-")
on.exit(unlink(inputs), add = TRUE)
invisible(session$run(function(file) writeNativeInputs(file), list(inputs)))
caseNames <- session$run(function() names(packageCases))
labels <- session$run(function() caseLabels)
cat(sprintf("package from %s\nnative program %s\ncore %s\n",
            session$run(function() find.package("Skarvel")), program, cpu))

runNative <- function(name) {
    line <- system2("taskset", c("-c", cpu, program, inputs, name), stdout = TRUE,
                    env = "OMP_NUM_THREADS=1")
    fields <- strsplit(line, " ")[[1]]
    list(seconds = as.numeric(fields[2]), values = as.numeric(fields[-(1:2)]))
}

measurements <- list()
results <- list()
loads <- loadAverage()
for (round in seq_len(rounds)) {
    for (name in caseNames) {
        runs <- list(
            data = session$run(function(n) timePackageCase(n, "data"), list(name)),
            functions = session$run(function(n) timePackageCase(n, "functions"), list(name)),
            native = runNative(name))
        for (way in names(runs)) {
            measurements[[length(measurements) + 1]] <-
                data.frame(case = name, way = way, seconds = runs[[way]]$seconds)
            if (round == 1) results[[name]][[way]] <- runs[[way]]$values
        }
    }
    loads <- c(loads, loadAverage())
    cat(sprintf("round %d of %d done, load average %.1f\n", round, rounds, loadAverage()))
}

# Largest relative difference between two sets of results; NaN agrees with NaN.
relativeDifference <- function(x, y) {
    if (length(x) != length(y)) return(Inf)
    both <- is.nan(x) & is.nan(y)
    scale <- pmax(abs(x), abs(y))
    d <- ifelse(scale == 0, 0, abs(x - y) / scale)
    max(c(0, d[!both]))
}
m <- do.call(rbind, measurements)
seconds <- function(name, way) stats::median(m$seconds[m$case == name & m$way == way])

cat(sprintf("\n%d rounds, medians, one core (%s), OMP_NUM_THREADS=1; load average %.1f to %.1f\n",
            rounds, cpu, min(loads), max(loads)))
cat(sprintf("%-44s %8s %8s %8s %7s %7s %9s %9s\n", "case", "data s", "R fn s", "native s",
            "data/n", "R fn/n", "data~n", "R fn~n"))
for (name in caseNames) {
    native <- seconds(name, "native")
    cat(sprintf("%-44s %8.3f %8.3f %8.3f %7.2f %7.2f %9.1e %9.1e\n", labels[[name]],
                seconds(name, "data"), seconds(name, "functions"), native,
                seconds(name, "data") / native, seconds(name, "functions") / native,
                relativeDifference(results[[name]]$data, results[[name]]$native),
                relativeDifference(results[[name]]$functions, results[[name]]$native)))
}
cat("data/n, R fn/n: time over the native program's; data~n, R fn~n: largest relative\n",
    "difference of the results (prices and Greeks, implied volatilities, calibrated\n",
    "leverages) from the native program's.\n",
    "Targets with data as inputs: Monte Carlo calibration and forward-start at most\n",
    "1.15, the finite-difference pricers and the Fokker-Planck calibration at most 1.1;\n",
    "with R functions no slower than before.\n", sep = "")
