# Speed-up of priceBook() on local worker processes, beside independent R
# processes doing the same work: a book of 210 vanillas (strikes 70 to 140,
# seven maturities from one month to two years, calls and puts) on the
# default vanilla grid, with a tabulated leverage surface, priced
# sequentially in this session, then for 2, 4 and 8 workers
#   - on a multisession plan of that many workers (started and warmed up
#     before the clock runs), which must give exactly the sequential numbers;
#   - by that many independent R processes, each pricing its share of the
#     book sequentially, all released at the same instant once loaded and
#     warmed up: their speed-up (the sequential time over the slowest one's)
#     is what the machine gives that many processes, the most the book can
#     reach.
# Every process runs QuantLib on one OpenMP thread. The rounds repeat the
# whole sequence; the table gives medians over the rounds, and each line the
# one-minute load average of the machine, which other users share.
#     R_LIBS=.lib Rscript bench/book-scaling.R [rounds]
library(Skarvel)
args <- commandArgs(trailingOnly = TRUE)
rounds <- if (length(args) > 0) as.integer(args[[1]]) else 2L
workerCounts <- c(2, 4, 8)

bookInputs <- function() {
    process <- Skarvel::HestonProcess(r = 0.02, q = 0.01, kappa = 1.5, theta = 0.04,
                                      sigma = 0.4, rho = -0.7, v0 = 0.04)
    leverage <- Skarvel::leverageTable(function(t, s) 1 + 0.1 * log(s / 100)^2 - 0.05 * t,
                                       times = seq(0, 2, by = 1 / 12),
                                       spots = seq(30, 300, by = 5))
    book <- expand.grid(strike = seq(70, 140, by = 5),
                        maturityDate = Sys.Date() + c(30, 61, 91, 182, 273, 365, 730),
                        optionType = c("CALL", "PUT"), stringsAsFactors = FALSE)
    list(process = process, leverage = leverage, book = book)
}
inputs <- bookInputs()
book <- inputs$book
# This session prices the sequential book: one OpenMP thread, like the rest.
invisible(Skarvel:::useOneOpenMPThread())
loadAverage <- function() as.numeric(strsplit(readLines("/proc/loadavg"), " ")[[1]][1])
cat(sprintf("%d options, %d cores on this machine (shared with other users)\n",
            nrow(book), parallel::detectCores()))

timeBook <- function() {
    elapsed <- system.time(priced <- priceBook(book, inputs$process, inputs$leverage))
    list(elapsed = elapsed[["elapsed"]], priced = priced)
}

# `count` R processes, each pricing one of `count` consecutive shares of the
# book; they start pricing together once all have loaded the package and
# priced one option. Returns the elapsed time of the slowest.
timeIndependent <- function(count) {
    gate <- tempfile("book-scaling-")
    dir.create(gate)
    on.exit(unlink(gate, recursive = TRUE))
    shares <- split(seq_len(nrow(book)), ceiling(seq_len(nrow(book)) * count / nrow(book)))
    processes <- lapply(seq_len(count), function(i) {
        callr::r_bg(function(bookInputs, rows, gate, i) {
            inputs <- bookInputs()
            Skarvel::priceBook(inputs$book[1, ], inputs$process, inputs$leverage)
            file.create(file.path(gate, paste0("ready-", i)))
            while (!file.exists(file.path(gate, "go"))) Sys.sleep(0.005)
            system.time(Skarvel::priceBook(inputs$book[rows, ], inputs$process,
                                           inputs$leverage))[["elapsed"]]
        }, args = list(bookInputs, shares[[i]], gate, i),
        libpath = .libPaths(), env = c(callr::rcmd_safe_env(), OMP_NUM_THREADS = "1"))
    })
    while (length(list.files(gate, "^ready-")) < count) {
        if (!all(vapply(processes, function(p) p$is_alive(), logical(1)))) {
            stop("an independent process failed: ",
                 paste(vapply(processes, function(p) tryCatch(
                     { p$get_result(); "" }, error = conditionMessage), ""), collapse = " "))
        }
        Sys.sleep(0.01)
    }
    file.create(file.path(gate, "go"))
    for (p in processes) p$wait()
    max(vapply(processes, function(p) p$get_result(), numeric(1)))
}

measurements <- list()
record <- function(round, what, workers, seconds) {
    measurements[[length(measurements) + 1]] <<- data.frame(
        round = round, what = what, workers = workers, seconds = seconds,
        load = loadAverage())
}
for (round in seq_len(rounds)) {
    future::plan(future::sequential)
    sequential <- timeBook()
    record(round, "sequential", 1, sequential$elapsed)
    for (workers in workerCounts) {
        future::plan(future::multisession, workers = workers)
        priceBook(book[seq_len(workers), ], inputs$process, inputs$leverage, chunkSize = 1)
        run <- timeBook()
        stopifnot(identical(run$priced, sequential$priced))
        record(round, "book", workers, run$elapsed)
        future::plan(future::sequential)
        record(round, "independent", workers, timeIndependent(workers))
    }
    cat(sprintf("round %d done, load average %.1f\n", round, loadAverage()))
}
future::plan(future::sequential)

m <- do.call(rbind, measurements)
medianSeconds <- function(what, workers)
    stats::median(m$seconds[m$what == what & m$workers == workers])
sequentialSeconds <- medianSeconds("sequential", 1)
cat(sprintf("\n%d rounds, medians; sequential %.1f s; load average %.1f to %.1f\n",
            rounds, sequentialSeconds, min(m$load), max(m$load)))
cat(sprintf("%-8s %8s %8s %14s %14s %10s\n", "workers", "book s", "speed-up",
            "independent s", "its speed-up", "book/ideal"))
for (workers in workerCounts) {
    bookSpeedUp <- sequentialSeconds / medianSeconds("book", workers)
    independentSpeedUp <- sequentialSeconds / medianSeconds("independent", workers)
    cat(sprintf("%-8d %8.2f %8.2f %14.2f %14.2f %10.2f\n", workers, medianSeconds("book", workers),
                bookSpeedUp, medianSeconds("independent", workers), independentSpeedUp,
                bookSpeedUp / independentSpeedUp))
}
cat("target: book speed-up at least 0.8 times the number of workers\n")
cat("\nEach measurement:\n")
print(m, row.names = FALSE, digits = 3)

# Per-book overhead of each backend: the time of a book of two options on
# each plan, less their sequential pricing time, the median of five books.
# A batch scheduler (here batchtools_local, which stands for Slurm, SGE and
# the like: future.batchtools::batchtools_slurm etc.) submits each chunk as a
# job: its overhead is that of writing, starting and collecting the jobs.
small <- book[c(1, 16), ]
overhead <- function() {
    priceBook(small, inputs$process, inputs$leverage)
    stats::median(replicate(5, system.time(priceBook(small, inputs$process, inputs$leverage))[["elapsed"]]))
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
