# Validity rules of the S4 classes, as a table of checks per slot. Each rule
# names its slot, the kind of value it holds and the test that value must pass;
# every failure becomes one message naming the slot.

slotRule <- function(slot, test = function(x) TRUE, requirement = "",
                     kind = c("number", "count", "string", "flag")) {
    list(slot = slot, test = test, requirement = requirement, kind = match.arg(kind))
}

# Counts reach the library as unsigned 32-bit integers.
countRule <- function(slot, minimum, why = "") {
    slotRule(slot, function(x) x >= minimum,
             sprintf("be at least %s%s", format(minimum), why), "count")
}

choiceRule <- function(slot, choices) {
    slotRule(slot, function(x) x %in% choices,
             sprintf("be one of %s", paste0("\"", choices, "\"", collapse = ", ")),
             "string")
}

maxCount <- 4294967295

hasKind <- function(value, kind) {
    single <- length(value) == 1 && !is.na(value)
    switch(kind,
           number = single && is.numeric(value),
           count = single && is.numeric(value) && value >= 0 &&
               value <= maxCount && value == round(value),
           string = single && is.character(value),
           flag = single && is.logical(value))
}

kindText <- c(number = "a single number", count = "a single whole number",
              string = "a single character string", flag = "TRUE or FALSE")

slotProblems <- function(object, rules) {
    problems <- character()
    for (rule in rules) {
        value <- slot(object, rule$slot)
        if (!hasKind(value, rule$kind)) {
            problems <- c(problems, sprintf("slot \"%s\" must be %s", rule$slot,
                                            kindText[[rule$kind]]))
        } else if (!isTRUE(rule$test(value))) {
            problems <- c(problems, sprintf("slot \"%s\" must %s, not %s", rule$slot,
                                            rule$requirement, format(value)))
        }
    }
    if (length(problems)) problems else TRUE
}
