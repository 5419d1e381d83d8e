# Absolute tolerance, for prices compared with published values or identities.
expect_near <- function(actual, expected, tolerance, ...) {
    expect_lte(abs(actual - expected), tolerance, ...)
}

# An error condition of first class `class` whose message matches `message`
# (a regular expression, or a fixed prefix when `prefix` is TRUE).
expect_condition_of <- function(condition, class, message, prefix = FALSE) {
    expect_s3_class(condition, "error")
    expect_identical(class(condition)[1], class)
    if (prefix)
        expect_true(startsWith(conditionMessage(condition), message),
                    label = conditionMessage(condition))
    else
        expect_identical(conditionMessage(condition), message)
}
