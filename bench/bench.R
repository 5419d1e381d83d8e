# Fast guard against per-call guard, side by side in one run. The two builds
# are the same package installed into two libraries (see bench/README.md);
# each runs in a child R session of its own, and the measurements alternate
# between them round by round. Usage: Rscript bench/bench.R [rounds]
args <- commandArgs(trailingOnly = TRUE)
rounds <- if (length(args) > 0) as.integer(args[[1]]) else 5L
libraries <- c(fast = "bench/.lib-fast", perCall = "bench/.lib-percall")
entryReps <- 10000L

sessions <- lapply(libraries, function(lib) {
    session <- callr::r_session$new(callr::r_session_options(
        libpath = c(normalizePath(lib), .libPaths())))
    session$run(function(file) sys.source(file, envir = globalenv()),
                list(normalizePath("bench/cases.R")))
    session
})
on.exit(lapply(sessions, function(s) s$close()))
for (build in names(sessions)) {
    where <- sessions[[build]]$run(function() find.package("Skarvel"))
    cat(sprintf("%-8s build: %s\n", build, where))
}

# The arguments of every callback of the callback-heavy case, and the check
# that both builds compute the same numbers.
arguments <- sessions$fast$run(function() callbackArguments(callbackHeavyCase))
calls <- length(arguments$t)
sameNumbers <- identical(
    sessions$fast$run(function() lapply(endToEndCases, function(case) case())),
    sessions$perCall$run(function() lapply(endToEndCases, function(case) case())))

measurements <- list()
record <- function(what, build, seconds) {
    measurements[[length(measurements) + 1]] <<-
        data.frame(what = what, build = build, seconds = seconds)
}
for (round in seq_len(rounds)) {
    for (build in names(sessions)) {
        session <- sessions[[build]]
        for (name in session$run(function() names(endToEndCases)))
            record(name, build, session$run(function(name) secondsPer(endToEndCases[[name]]),
                                            list(name)))
        record("callback-heavy pricing", build,
               session$run(function() secondsPer(function() callbackHeavyCase(unitLeverage))))
        record("plain R loop", build,
               session$run(function(a) plainLoopSeconds(a), list(arguments)))
        record("entry without callback", build,
               session$run(function(reps) secondsPer(noCallbackEntry, reps),
                           list(entryReps)))
    }
}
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

# Paired round by round: both builds were measured back to back.
entrySeconds <- function(build) m$seconds[m$what == "entry without callback" & m$build == build]
entryCost <- stats::median(entrySeconds("fast") - entrySeconds("perCall")) * us
cat(sprintf("\nGuarded entry without callback: %.2f us per call (fast), %.2f us (no guard);\n",
            median("entry without callback", "fast") * us,
            median("entry without callback", "perCall") * us))
cat(sprintf("  cost of the entry guard (median of paired differences): %.2f us  (target <= 10)\n", entryCost))

cat("\nEnd to end at the demo's settings, leverage as an R function\n")
cat(sprintf("  %-28s %10s %10s %8s\n", "case", "fast s", "per-call s", "speed-up"))
for (name in setdiff(unique(m$what), c("callback-heavy pricing", "plain R loop",
                                       "entry without callback"))) {
    fast <- median(name, "fast")
    perCall <- median(name, "perCall")
    cat(sprintf("  %-28s %10.3f %10.3f %8.2f\n", name, fast, perCall, perCall / fast))
}
