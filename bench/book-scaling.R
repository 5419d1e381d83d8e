# Speed-up of priceBook() on local worker processes: a book of 210 vanillas
# (strikes 70 to 140, seven maturities from one month to two years, calls and
# puts) on the default vanilla grid, with a tabulated leverage surface,
# priced sequentially and on 2, 4 and 8 local workers. The workers are
# started and warmed up before the clock runs; every plan must give exactly
# the sequential numbers. Prints the time of each plan and its speed-up over
# the sequential run, measured in this run.
#     R_LIBS=.lib Rscript bench/book-scaling.R
library(Skarvel)

process <- HestonProcess(r = 0.02, q = 0.01, kappa = 1.5, theta = 0.04, sigma = 0.4,
                         rho = -0.7, v0 = 0.04)
leverage <- leverageTable(function(t, s) 1 + 0.1 * log(s / 100)^2 - 0.05 * t,
                          times = seq(0, 2, by = 1 / 12), spots = seq(30, 300, by = 5))
book <- expand.grid(strike = seq(70, 140, by = 5),
                    maturityDate = Sys.Date() + c(30, 61, 91, 182, 273, 365, 730),
                    optionType = c("CALL", "PUT"), stringsAsFactors = FALSE)
cat(sprintf("%d options, %d cores on this machine (shared with other users)\n",
            nrow(book), parallel::detectCores()))

timeBook <- function() {
    elapsed <- system.time(priced <- priceBook(book, process, leverage))[["elapsed"]]
    list(elapsed = elapsed, priced = priced)
}

future::plan(future::sequential)
sequential <- timeBook()
cat(sprintf("sequential  %6.1f s\n", sequential$elapsed))
for (workers in c(2, 4, 8)) {
    future::plan(future::multisession, workers = workers)
    priceBook(book[seq_len(workers), ], process, leverage, chunkSize = 1)
    run <- timeBook()
    stopifnot(identical(run$priced, sequential$priced))
    cat(sprintf("%d workers   %6.1f s  speed-up %.2f\n", workers, run$elapsed,
                sequential$elapsed / run$elapsed))
}
future::plan(future::sequential)

# Per-book overhead of each backend: the time of a book of two options on
# each plan, less their sequential pricing time, the median of five books.
# A batch scheduler (here batchtools_local, which stands for Slurm, SGE and
# the like: future.batchtools::batchtools_slurm etc.) submits each chunk as a
# job: its overhead is that of writing, starting and collecting the jobs.
small <- book[c(1, 16), ]
overhead <- function() {
    priceBook(small, process, leverage)
    median(replicate(5, system.time(priceBook(small, process, leverage))[["elapsed"]]))
}
future::plan(future::sequential)
base <- overhead()
cat(sprintf("\nper-book overhead over the sequential %.3f s for a book of 2 options:\n", base))
backends <- list(multisession = function() future::plan(future::multisession, workers = 2))
if (requireNamespace("future.batchtools", quietly = TRUE)) {
    backends$batchtools_local <- function() {
        options(future.cache.path = file.path(tempdir(), "batchtools"))
        future::plan(future.batchtools::batchtools_local)
    }
}
for (backend in names(backends)) {
    backends[[backend]]()
    cat(sprintf("%-17s %6.3f s\n", backend, overhead() - base))
}
future::plan(future::sequential)
