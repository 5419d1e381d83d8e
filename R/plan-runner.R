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
# Serialized, a closure defined in the global environment would look up its
# free variables (a curve, a parameter) in the worker's empty global
# environment, so each one gets them first (`withGlobalsOf`).

# Calls the function `work` of this package's namespace as
# work(chunk, data, step) on each chunk of `chunks`, one future per chunk, and
# returns the concatenated results. `step()` advances a progressr progress bar
# by one of `steps` (shown only under progressr::with_progress()).
runOnPlan <- function(chunks, work, data, steps) {
    step <- progressr::progressor(steps = steps)
    # In this session closures keep their own global environment (and its
    # side effects).
    if (!inherits(future::plan("next"), "uniprocess")) {
        data <- withGlobalsOf(data)
    }
    results <- future.apply::future_lapply(
        chunks, planWorker,
        payload = serialize(list(work = work, data = data), NULL),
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

# `x` with every closure of the global environment inside it (in lists, data
# frame columns and S4 slots) given an environment of its own that holds the
# global variables it uses, and whose parent is the global environment.
withGlobalsOf <- function(x) {
    if (is.function(x) && identical(environment(x), globalenv())) {
        return(closureWithGlobals(x))
    }
    if (isS4(x)) {
        for (name in methods::slotNames(x)) {
            methods::slot(x, name, check = FALSE) <- withGlobalsOf(methods::slot(x, name))
        }
    } else if (is.list(x) && (!is.object(x) || is.data.frame(x))) {
        x[] <- lapply(x, withGlobalsOf)
    }
    x
}

closureWithGlobals <- function(f) {
    found <- globals::globalsOf(f, envir = globalenv(), mustExist = FALSE, recursive = TRUE)
    inGlobal <- vapply(attr(found, "where"), identical, logical(1), globalenv())
    env <- new.env(parent = globalenv())
    for (name in names(found)[inGlobal]) {
        value <- get(name, envir = globalenv())
        if (is.function(value) && identical(environment(value), globalenv())) {
            environment(value) <- env
        }
        assign(name, value, envir = env)
    }
    environment(f) <- env
    f
}
