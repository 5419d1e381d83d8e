# Runs the test suite against the installed package and ends with the line
# "N passed, N failed, N skipped" (expectations), also written to the file
# named by TEST_COUNT_FILE if set; exits 1 if anything failed.
library(testthat)
results <- as.data.frame(test_dir("tests/testthat", package = "Skarvel",
                                  load_package = "installed",
                                  reporter = ProgressReporter$new(show_praise = FALSE),
                                  stop_on_failure = FALSE))
failed <- sum(results$failed) + sum(results$error)
count <- sprintf("%d passed, %d failed, %d skipped",
                 sum(results$passed), failed, sum(results$skipped))
cat("\n", count, "\n", sep = "")
# CI prints the count again as its last line, after the package check.
if (nzchar(Sys.getenv("TEST_COUNT_FILE"))) writeLines(count, Sys.getenv("TEST_COUNT_FILE"))
quit(status = if (failed > 0) 1 else 0)
