# Work spread over the current `future` plan: sequentially by default, or on
# local worker processes or other machines, as the user's future::plan() says.
#
# A worker is a new R process. Three things must hold there before any object
# of this package is read: the package's library is on the library path (a
# project library is not on the worker's default path), OMP_NUM_THREADS is 1
# (QuantLib is built with OpenMP, and several workers on one machine must not
# each start a thread per core), and only then the package is loaded. The
# data a task needs (processes whose rate functions are closures of this
# package, leverage tables) is therefore shipped serialized, as a raw vector,
# and read by `planWorker`, whose environment is the base environment: the
# future framework can send it to a worker that has not loaded the package.

# Calls the function `work` of this package's namespace as
# work(chunk, data, step) on each chunk of `chunks`, one future per chunk, and
# returns the concatenated results. `step()` advances a progressr progress bar
# by one of `steps` (shown only under progressr::with_progress()).
runOnPlan <- function(chunks, work, data, steps) {
    step <- progressr::progressor(steps = steps)
    results <- future.apply::future_lapply(
        chunks, planWorker, payload = serialize(list(work = work, data = data), NULL),
        libraries = .libPaths(), parentProcess = Sys.getpid(), step = step,
        future.scheduling = Inf, future.seed = NULL)
    unlist(results, recursive = FALSE)
}

planWorker <- local(function(chunk, payload, libraries, parentProcess, step) {
    if (Sys.getpid() != parentProcess) {
        Sys.setenv(OMP_NUM_THREADS = "1")
        .libPaths(c(libraries, .libPaths()))
    }
    payload <- unserialize(payload)
    get(payload$work, envir = asNamespace("Skarvel"))(chunk, payload$data, step)
}, baseenv())

# Indices 1..n in consecutive chunks of `chunkSize`; by default four chunks
# per worker of the current plan, which evens out options of unequal cost.
chunkIndices <- function(n, chunkSize = NULL) {
    if (is.null(chunkSize)) {
        chunkSize <- ceiling(n / (4 * future::nbrOfWorkers()))
    }
    if (!is.numeric(chunkSize) || length(chunkSize) != 1 || !is.finite(chunkSize) ||
        chunkSize < 1) {
        stop("chunkSize must be a positive number of rows", call. = FALSE)
    }
    split(seq_len(n), ceiling(seq_len(n) / chunkSize))
}
