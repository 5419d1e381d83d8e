# The long fuzz run: every case of tests/testthat/helper-fuzz.R, including
# the huge counts, each in a child R process with a time limit. Prints the
# count of cases by outcome, every case that did not end in a value or an R
# error, and the distinct error messages; exits 1 if any case crashed,
# aborted or hung; all outcomes are saved in fuzz-outcomes.rds. `make fuzz`; `Rscript tools/fuzz.R quick` runs the test
# suite's subset.
suppressPackageStartupMessages(library(Skarvel))
quick <- identical(commandArgs(TRUE)[1], "quick")
helpers <- normalizePath(file.path("tests/testthat",
                                   c("helper-market.R", "helper-models.R",
                                     "helper-pricers.R", "helper-fuzz.R")))
for (h in helpers) sys.source(h, envir = globalenv())

started <- proc.time()[["elapsed"]]
outcomes <- fuzzRun(quick, helpers, timeout = 60, progress = TRUE)
elapsed <- proc.time()[["elapsed"]] - started

failures <- outcomes[!outcomes$outcome %in% c("value", "error"), ]
if (nrow(failures)) {
    cat("\nCases that did not end in a value or an R error:\n")
    print(failures, row.names = FALSE, right = FALSE)
}
huge <- outcomes[grepl(": huge ", outcomes$case), ]
cat("\nHuge counts (legitimate requests that would run for hours or exhaust memory):\n")
cat(sprintf("  %-76s %-44s %4.1f s", huge$case, substr(huge$detail, 1, 44), huge$seconds),
    sep = "\n")
errors <- outcomes[outcomes$outcome == "error", ]
messages <- sort(table(substr(errors$detail, 1, 110)), decreasing = TRUE)
cat("\nDistinct R errors (count, first class: message):\n")
cat(sprintf("%5d  %s", as.vector(messages), names(messages)), sep = "\n")
saveRDS(outcomes, "fuzz-outcomes.rds")
cat(sprintf("\n%s (%.0f s)\n", fuzzSummary(outcomes), elapsed))
quit(status = if (nrow(failures)) 1 else 0)
