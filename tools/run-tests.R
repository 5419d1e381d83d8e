# Runs the test suite against the installed package and ends with the line
# "N passed, N failed, N skipped" (expectations); exits 1 if anything failed.
library(testthat)
results <- as.data.frame(test_dir("tests/testthat", package = "Skarvel",
                                  load_package = "installed",
                                  reporter = ProgressReporter$new(show_praise = FALSE),
                                  stop_on_failure = FALSE))
failed <- sum(results$failed) + sum(results$error)
cat(sprintf("\n%d passed, %d failed, %d skipped\n",
            sum(results$passed), failed, sum(results$skipped)))
quit(status = if (failed > 0) 1 else 0)
