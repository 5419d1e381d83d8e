# The candidate runs of the calibration-defaults benchmarks: `run` on every
# Heston set at every mixing factor with every candidate, each in a forked
# process; the rows printed, then each candidate's worst over the sets and
# mixing factors with its time relative to the candidate "previous".
runCandidates <- function(hestonSets, mixings, candidates, run, cores) {
    jobs <- do.call(c, lapply(names(hestonSets), function(heston) do.call(c, lapply(mixings,
        function(mixing) lapply(names(candidates), function(candidate)
            list(heston = heston, mixing = mixing, candidate = candidate))))))
    results <- do.call(rbind, parallel::mclapply(jobs, run, mc.cores = cores,
                                                 mc.preschedule = FALSE))
    cat("load after:", system("uptime", intern = TRUE), "\n")
    print(results[order(results$heston, results$mixing, results$candidate), ],
          row.names = FALSE, digits = 3)
    cat("\nBy candidate (worst over the Heston sets and mixing factors; time relative to previous):\n")
    key <- function(candidate) paste(results$heston, results$mixing, candidate)
    results$ratio <- results$seconds / results$seconds[match(key("previous"), key(results$candidate))]
    worst <- function(r) {
        row <- data.frame(candidate = r$candidate[1], failed = sum(!r$succeeded))
        if (!is.null(r$warned)) row$warned <- sum(r$warned)
        cbind(row, worstMean = max(r$mean), worstMax = max(r$max), worstShort = max(r$maxShort),
              meanRatio = mean(r$ratio))
    }
    print(do.call(rbind, lapply(split(results, results$candidate), worst)),
          row.names = FALSE, digits = 3)
    invisible(results)
}
