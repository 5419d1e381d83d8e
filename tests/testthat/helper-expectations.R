# Closeness in absolute terms (price or volatility units), the way prices are
# compared with published values or identities and the tolerances of the
# finite-difference grids are stated.
# A failure shows the two numbers.
expectWithin <- function(actual, expected, tolerance, label = "difference") {
    if (length(actual) == 1 && length(expected) == 1) {
        label <- sprintf("%s: |%.6g - %.6g|", label, actual, expected)
    }
    expect_lte(abs(actual - expected), tolerance, label = label)
}

# An error condition of first class `class` whose message matches `message`
# (a regular expression, or a fixed prefix when `prefix` is TRUE).
expect_condition_of <- function(condition, class, message, prefix = FALSE, info = NULL) {
    expect_s3_class(condition, "error")
    expect_identical(class(condition)[1], class, info = info)
    if (prefix)
        expect_true(startsWith(conditionMessage(condition), message),
                    label = conditionMessage(condition), info = info)
    else
        expect_identical(conditionMessage(condition), message, info = info)
}
