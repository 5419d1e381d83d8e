# The forward-start pricer on several threads, side by side in one run:
# 2^20 antithetic pairs of the native baseline's forward-start call
# (bench/native/cases.R: a leverage table, rates as numbers) on 1, 2, 4 and 8
# threads, and the native single-threaded program of bench/native on the
# same inputs. Targets: 8 threads at least 6 times faster than 1, and at
# least 5 times faster than the native program; the same numbers on every
# thread count.
#     make bench/.native/skarvel-native
#     R_LIBS=.lib Rscript bench/forward-threads.R [pairs] [program]
args <- commandArgs(trailingOnly = TRUE)
pairs <- if (length(args) >= 1) as.numeric(args[[1]]) else 2^20
program <- normalizePath(if (length(args) >= 2) args[[2]] else "bench/.native/skarvel-native")
loadAverage <- function() as.numeric(strsplit(readLines("/proc/loadavg"), " ")[[1]][1])

sys.source("bench/native/cases.R", envir = globalenv())
terms$forwardPairs <- pairs
inputs <- tempfile("native-inputs-")
on.exit(unlink(inputs), add = TRUE)
writeNativeInputs(inputs)

loads <- loadAverage()
priced <- list()
seconds <- c()
for (threads in c(1, 2, 4, 8)) {
    time <- system.time(result <- hestonSLVForwardOptionPricer(
        referenceDate = day, moneyness = terms$moneyness, resetDate = day + terms$resetDays,
        optionType = "CALL", maturityDate = day + terms$maturityDays, nPaths = pairs,
        hestonProcess = markets$data$process, leverageFct = markets$data$leverage,
        threads = threads))[["elapsed"]]
    priced[[as.character(threads)]] <- result
    seconds[as.character(threads)] <- time
    loads <- c(loads, loadAverage())
}
line <- system2(program, c(inputs, "forward-start"), stdout = TRUE, env = "OMP_NUM_THREADS=1")
fields <- strsplit(line, " ")[[1]]
nativeSeconds <- as.numeric(fields[2])
nativeValues <- as.numeric(fields[-(1:2)])
loads <- c(loads, loadAverage())

cat(sprintf("%s antithetic pairs, forward-start call (reset %d days, maturity %d days); %d cores, load average %.1f to %.1f\n",
            format(pairs, big.mark = ","), terms$resetDays, terms$maturityDays,
            parallel::detectCores(), min(loads), max(loads)))
cat(sprintf("%-22s %9s %10s %10s %14s %12s\n", "run", "seconds", "vs 1 thr", "vs native",
            "value", "std error"))
for (threads in names(seconds)) {
    p <- priced[[threads]]
    cat(sprintf("%-22s %9.2f %10.2f %10.2f %14.10f %12.3g\n", paste(threads, "thread(s)"),
                seconds[[threads]], seconds[["1"]] / seconds[[threads]],
                nativeSeconds / seconds[[threads]], p$value, p$standardError))
}
cat(sprintf("%-22s %9.2f %10s %10s %14.10f\n", "native program", nativeSeconds, "", "",
            nativeValues[1]))
same <- vapply(priced, function(p) identical(p[c("value", "impliedVol", "standardError")],
                                             priced[["1"]][c("value", "impliedVol",
                                                             "standardError")]), logical(1))
cat(sprintf("identical results on 1, 2, 4, 8 threads: %s; value against the native program: relative difference %.1e\n",
            all(same), abs(priced[["1"]]$value - nativeValues[1]) / nativeValues[1]))
