# Fast guard against per-call guard, side by side in one run. The two builds
# are the same package installed into two libraries (see bench/README.md);
# each runs in a child R session of its own, and the measurements alternate
# between them round by round. Usage: Rscript bench/bench.R [rounds]
args <- commandArgs(trailingOnly = TRUE)
rounds <- if (length(args) > 0) as.integer(args[[1]]) else 5L
libraries <- c(fast = "bench/.lib-fast", perCall = "bench/.lib-percall")
entryReps <- 2000L

sessions <- lapply(libraries, function(lib) {
    # One OpenMP thread: QuantLib's parallel loops (in the Fokker-Planck and
    # local volatility computations) otherwise make the timings depend on
    # the load of the machine far more than on the guard.
    session <- callr::r_session$new(callr::r_session_options(
        libpath = c(normalizePath(lib), .libPaths()),
        env = c(OMP_NUM_THREADS = "1")))
    session$run(function(file) sys.source(file, envir = globalenv()),
                list(normalizePath("bench/cases.R")))
    session
})
on.exit(lapply(sessions, function(s) s$close()))
for (build in names(sessions)) {
    where <- sessions[[build]]$run(function() find.package("Skarvel"))
    cat(sprintf("%-8s build: %s\n", build, where))
}

# The arguments of every callback of the callback-heavy case.
arguments <- sessions$fast$run(function() callbackArguments(callbackHeavyCase))
calls <- length(arguments$t) + length(arguments$rateT)
caseNames <- sessions$fast$run(function() names(endToEndCases))
caseRounds <- sessions$fast$run(function() {
    rounds <- setNames(rep(Inf, length(endToEndCases)), names(endToEndCases))
    rounds[names(endToEndRounds)] <- endToEndRounds
    rounds
})

measurements <- list()
record <- function(what, build, seconds) {
    measurements[[length(measurements) + 1]] <<-
        data.frame(what = what, build = build, seconds = seconds)
}
# Each case's result is kept from its first run, to check that both builds
# compute the same numbers.
timeCase <- function(name) {
    seconds <- system.time(result <- endToEndCases[[name]](), gcFirst = TRUE)[["elapsed"]]
    if (!exists("caseResults")) caseResults <<- list()
    if (is.null(caseResults[[name]])) caseResults[[name]] <<- result
    seconds
}
for (round in seq_len(rounds)) {
    for (build in names(sessions)) {
        session <- sessions[[build]]
        for (name in caseNames[round <= caseRounds])
            record(name, build, session$run(timeCase, list(name)))
        record("callback-heavy pricing", build,
               session$run(function() secondsPer(callbackHeavyCase)))
        record("plain R loop", build,
               session$run(function(a) plainLoopSeconds(a), list(arguments)))
    }
}
# The entry without callback in short batches, alternating between the
# builds back to back, in CPU time: the paired differences then show the
# guard rather than the changing load of the machine.
entryBatches <- 10L * rounds
for (batch in seq_len(entryBatches)) {
    for (build in names(sessions))
        record("entry without callback", build,
               sessions[[build]]$run(function(reps) cpuSecondsPer(noCallbackEntry, reps),
                                     list(entryReps)))
}
sameNumbers <- identical(sessions$fast$run(function() caseResults),
                         sessions$perCall$run(function() caseResults))
m <- do.call(rbind, measurements)
median <- function(what, build) stats::median(m$seconds[m$what == what & m$build == build])
us <- 1e6

cat(sprintf("\n%d rounds, medians; %d callbacks in the callback-heavy pricing\n",
            rounds, calls))
cat(sprintf("both builds give identical end-to-end results: %s\n\n", sameNumbers))

cat("Per callback, inside the callback-heavy pricing, against a plain R loop making the same calls\n")
for (build in names(sessions)) {
    perCallback <- median("callback-heavy pricing", build) / calls
    loop <- median("plain R loop", build) / calls
    cat(sprintf("  %-8s %7.2f us in the pricer, %5.2f us in the loop: ratio %5.2f%s\n",
                build, perCallback * us, loop * us, perCallback / loop,
                if (build == "fast") "  (target <= 1.5)" else ""))
}

# Paired batch by batch: both builds were measured back to back.
entrySeconds <- function(build) m$seconds[m$what == "entry without callback" & m$build == build]
entryCost <- stats::median(entrySeconds("fast") - entrySeconds("perCall")) * us
cat(sprintf("\nGuarded entry without callback (CPU time, %d paired batches of %d calls):\n",
            entryBatches, entryReps))
cat(sprintf("  %.2f us per call (fast), %.2f us (no guard);\n",
            median("entry without callback", "fast") * us,
            median("entry without callback", "perCall") * us))
cat(sprintf("  cost of the entry guard (median of paired differences): %.2f us  (target <= 10)\n", entryCost))

cat("\nEnd to end at the demo's settings, leverage or local volatility as an R function\n")
cat(sprintf("  %-28s %6s %10s %10s %8s\n", "case", "rounds", "fast s", "per-call s",
            "speed-up"))
for (name in caseNames) {
    fast <- median(name, "fast")
    perCall <- median(name, "perCall")
    cat(sprintf("  %-28s %6d %10.3f %10.3f %8.2f\n", name,
                sum(m$what == name & m$build == "fast"), fast, perCall, perCall / fast))
}
pairs <- sessions$fast$run(function() forwardStartPairs)
cat(sprintf("\nForward-start pricing, fast guard: %.3f ms per antithetic pair (%d pairs)\n",
            1000 * median("forward-start", "fast") / pairs, pairs))
