# Wrong inputs of every kind to every entry point, each batch of cases in a
# child R process: each case must end in a value or an R error, never in a
# crash, an abort or a hang. The cases are those of helper-fuzz.R marked
# quick (tiny grids); `make fuzz` runs them all.

test_that("no input crashes, aborts or hangs R", {
    outcomes <- fuzzRun(quick = TRUE, helpers = normalizePath(fuzzHelperFiles(".")))
    message(fuzzSummary(outcomes))
    bad <- outcomes[!outcomes$outcome %in% c("value", "error"), ]
    expect_identical(nrow(bad), 0L,
                     label = paste(c("cases that did not end in a value or an R error:",
                                     paste(bad$case, bad$outcome, bad$detail)),
                                   collapse = "\n"))
    # every R error says something
    errors <- outcomes[outcomes$outcome == "error", ]
    expect_false(any(grepl(": $|unknown reason", errors$detail)),
                 label = paste(errors$case[grepl(": $|unknown reason", errors$detail)],
                               collapse = "; "))
})

test_that("the harness tells values, errors, crashes, aborts and hangs apart", {
    outcomes <- fuzzRun(quick = TRUE, helpers = normalizePath(fuzzHelperFiles(".")),
                        timeout = 3, generator = "fuzzSelfTestCases")
    expect_identical(outcomes$outcome, c("value", "error", "crash", "value", "abort", "hang",
                                         "value", "value", "value", "crash"))
    expect_identical(outcomes$detail[3], "exit status -11")
    expect_identical(outcomes$detail[10],
                     "exit status -11 after earlier cases of its batch; alone: value")
})

test_that("the cases reach every exported function and every member of the module", {
    names <- vapply(fuzzCases(quick = FALSE), `[[`, character(1), "name")
    covered <- unique(sub("^(raw )?(new\\()?([A-Za-z_]+).*$", "\\3", names))
    exported <- Filter(function(n) is.function(getExportedValue("Skarvel", n)),
                       getNamespaceExports("Skarvel"))
    lines <- trimws(capture.output(print(skarvelModule())))
    functions <- sub(" : .*", "", grep("^\\S+ : \\d+ arguments$", lines, value = TRUE))
    classes <- lines[seq(grep("classes :$", lines) + 1, length(lines))]
    expect_length(classes, 3)
    expect_setequal(setdiff(c(exported, functions, classes), covered), character())
    # The native function of every pricer of the table has a valid tiny call.
    natives <- c(pricerNatives("module"), pricerNatives("routine"))
    expect_setequal(setdiff(natives, names(fuzzEntries())), character())
})
