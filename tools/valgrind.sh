#!/bin/sh
# The fast part of the test suite under valgrind's memcheck: every test file
# but the fuzz run and the calibration files, whose work is done in child
# processes or takes minutes at valgrind's speed. Prints valgrind's error
# summary and leak counts; exits 1 if memcheck reported an error or a test
# failed.
# `make valgrind`.
set -u
log=${VALGRIND_LOG:-valgrind.log}
files=${VALGRIND_TESTS:-"test-callback-guard.R test-conversions.R test-errors.R test-market.R test-module.R test-option-words.R test-bs-double-barrier.R test-vanilla-pricer.R"}
OMP_NUM_THREADS=1 SKARVEL_UNDER_VALGRIND=1 R -d "valgrind --error-exitcode=0 --track-origins=no --leak-check=full --log-file=$log" \
    --vanilla --slave -e "
library(testthat)
results <- lapply(strsplit('$files', ' ')[[1]], function(f)
    as.data.frame(test_file(file.path('tests/testthat', f), package = 'Skarvel',
                            load_package = 'installed', reporter = 'summary')))
results <- do.call(rbind, results)
failed <- sum(results\$failed) + sum(results\$error)
cat(sprintf('\n%d passed, %d failed\n', sum(results\$passed), failed))
quit(status = if (failed > 0) 1 else 0)
"
tests=$?
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost" "$log"
errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -1)
[ "${errors:-1}" -eq 0 ] && [ $tests -eq 0 ]
