# Work spread over the current `future` plan: sequentially by default, or on
# local worker processes or other machines, as the user's future::plan() says.
#
# A worker is a new R process. Two things must hold there before any object
# of this package is read: the package's library is on the library path (a
# project library is not on the worker's default path), and QuantLib runs one
# OpenMP thread (it is built with OpenMP, and several workers on one machine
# must not each start a thread per core; see `useOneOpenMPThread`). The
# data a task needs (processes whose rate functions are closures of this
# package, leverage tables) is therefore shipped serialized, as a raw vector,
# and read by `planWorker`, whose environment is the base environment: the
# future framework can send it to a worker that has not loaded the package.
# Serialized, a closure defined in the global environment would look up its
# free variables (a curve, a parameter) in the worker's empty global
# environment, so each one gets them first (`withGlobalsOf`).

# Calls the function `work` of this package's namespace as
# work(chunk, data, step) on each chunk of `chunks` (indices that together
# are 1..n), one future per chunk, and returns the results in index order. `step()` advances a progressr progress bar
# by one of `steps` (shown only under progressr::with_progress()).
runOnPlan <- function(chunks, work, data, steps) {
    step <- progressr::progressor(steps = steps)
    plan <- future::plan("next")
    # In this session closures keep their own global environment (and its
    # side effects).
    if (!inherits(plan, "uniprocess")) {
        data <- withGlobalsOf(data)
    }
    if (inherits(plan, "cluster")) {
        sendToWorkersWithoutDelay()
    }
    results <- future.apply::future_lapply(
        chunks, planWorker,
        payload = serialize(list(work = work, data = data), NULL),
        libraries = .libPaths(), parentProcess = Sys.getpid(), step = step,
        future.scheduling = Inf, future.seed = NULL)
    ordered <- vector("list", length(unlist(chunks)))
    ordered[unlist(chunks)] <- unlist(results, recursive = FALSE)
    ordered
}

planWorker <- local(function(chunk, payload, libraries, parentProcess, step) {
    if (Sys.getpid() != parentProcess) {
        .libPaths(c(libraries, .libPaths()))
        get("useOneOpenMPThread", envir = asNamespace("Skarvel"))()
    }
    payload <- unserialize(payload)
    get(payload$work, envir = asNamespace("Skarvel"))(chunk, payload$data, step)
}, baseenv())

# One OpenMP thread for QuantLib's parallel loops in this worker process.
# Setting OMP_NUM_THREADS is not enough: R starts the OpenMP runtime when it
# starts, and the runtime reads the variable only then, so each worker would
# run a team of one thread per core in every loop of every finite-difference
# step, several workers fighting over the cores. The variable is still set
# for the processes the worker starts.
useOneOpenMPThread <- function() {
    Sys.setenv(OMP_NUM_THREADS = "1")
    invisible(.Call("Skarvel_setOpenMPThreads", 1L, PACKAGE = "Skarvel"))
}

# Nagle's algorithm off on this session's ends of its connections to its
# workers. The workers of future's multisession and cluster plans connect to
# this session, which accepts the connections ("<-host:port") without
# TCP_NODELAY; only the workers' ends have it. Every message this session
# writes in more than one piece, as it writes any serialized object beyond
# several kilobytes, then waits for the worker's delayed acknowledgement (40 ms
# on Linux), and starting a future takes several messages: a book of 200
# options on 8 workers spent most of its time there. Each connection is set
# once.
sendToWorkersWithoutDelay <- function() {
    ids <- getAllConnections()
    descriptions <- vapply(ids, function(i) {
        connection <- summary(getConnection(i))
        if (identical(connection$class, "sockconn")) connection$description else ""
    }, "")
    accepted <- startsWith(descriptions, "<-")
    keys <- paste(ids[accepted], descriptions[accepted])
    if (length(setdiff(keys, workerSockets$noDelay))) {
        ports <- unique(as.integer(sub("^.*:", "", descriptions[accepted])))
        .Call("Skarvel_setTcpNoDelay", ports, PACKAGE = "Skarvel")
        workerSockets$noDelay <- keys
    }
}

workerSockets <- new.env(parent = emptyenv())

# Indices 1..n in chunks of `chunkSize` rows, dealt out in turn (chunk j of k
# holds rows j, j + k, j + 2k, ...), so that rows of unequal cost that
# follow each other in a book (a pricer, a maturity) spread over the chunks.
# By default one chunk per worker of the current plan: starting a future and
# handing a worker its next chunk cost tens of milliseconds of this session,
# serially, which more chunks per worker spent without evening out more.
chunkIndices <- function(n, chunkSize = NULL) {
    if (n == 0) {
        return(list())
    }
    if (is.null(chunkSize)) {
        chunkSize <- ceiling(n / min(n, future::nbrOfWorkers()))
    }
    if (!is.numeric(chunkSize) || length(chunkSize) != 1 || !is.finite(chunkSize) ||
        chunkSize < 1) {
        stop("chunkSize must be a positive number of rows", call. = FALSE)
    }
    chunks <- ceiling(n / chunkSize)
    unname(split(seq_len(n), (seq_len(n) - 1) %% chunks))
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

# One warning with the count of the rows (trades, underlyings) that failed.
warnOfFailedRows <- function(errors, what) {
    failed <- which(!is.na(errors))
    if (length(failed)) {
        warning(sprintf("%d of %d %s failed%s; their results are NA and their errors in \"error\"",
                        length(failed), length(errors), what,
                        rowsText(failed, length(errors))), call. = FALSE)
    }
}
