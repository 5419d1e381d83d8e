# How failures reach R: the condition classes and messages of each kind of
# failure, and a session that keeps working after each.

# A three-month vanilla call on a small grid, with callbacks that can fail.
priceWith <- function(leverageFct = unitLeverage, process = hestonProcess(),
                      optionType = "CALL", strike = 100) {
    hestonSLVOptionPricer_(today(), strike, optionType, "EUROPEAN", today() + 91, process,
                           leverageFct, 20, 40, 20, 0, "ModifiedCraigSneyd")
}
referenceValue <- priceWith()$value

withRho <- function(rho) {
    process <- hestonProcess()
    process@rho <- rho
    process
}
interrupting <- function(t, s) signalCondition(structure(class = c("interrupt", "condition"), list()))

failures <- list(
    # what fails, its call, first class, message
    list("conversion", function() priceWith(strike = "a"),
         "Rcpp::not_compatible", "not compatible with requested type"),
    list("own check", function() priceWith(optionType = "CALLS"),
         "Rcpp::exception", "unknown option type"),
    list("QuantLib check", function() priceWith(process = withRho(1.5)),
         "QuantLib::Error", "1.5: invalid value"),
    list("R error in a callback", function() priceWith(function(t, s) stop("leverage unavailable")),
         "Rcpp::eval_error", "leverage unavailable"),
    list("R error in a rate curve", function() priceWith(process = hestonProcess(r = function(t) stop("no curve: ", "EUR"))),
         "Rcpp::eval_error", "no curve: EUR"),
    list("callback of length 2", function() priceWith(function(t, s) c(1, 2)),
         "Rcpp::not_compatible", "expecting a single value"),
    list("callback of a string", function() priceWith(function(t, s) "a"),
         "Rcpp::not_compatible", "not compatible with requested type"),
    list("callback of NULL", function() priceWith(function(t, s) NULL),
         "Rcpp::not_compatible", "expecting a single value")
)

test_that("each failure gives its condition class and message, and the session keeps working", {
    for (failure in failures) {
        e <- conditionOf(failure[[2]]())
        expect_identical(class(e), c(failure[[3]], "C++Error", "error", "condition"),
                         info = failure[[1]])
        expect_identical(conditionMessage(e), failure[[4]], info = failure[[1]])
        expect_null(e$cppstack, info = failure[[1]])
        expect_identical(priceWith()$value, referenceValue, info = failure[[1]])
    }
})

test_that("an R handler for the class C++Error catches the library's errors", {
    caught <- tryCatch(priceWith(strike = "a"), "C++Error" = function(e) "caught")
    expect_identical(caught, "caught")
})

test_that("QuantLib's messages carry no source file or line", {
    e <- conditionOf(priceWith(process = withRho(1.5)))
    expect_false(grepl("\\.(cpp|hpp)|line [0-9]|:[0-9]+", conditionMessage(e)))
})

test_that("an interrupt inside a callback ends the call as an interrupt, not an error", {
    errors <- 0
    outcome <- tryCatch(withCallingHandlers(priceWith(interrupting),
                                            error = function(e) errors <<- errors + 1),
                        interrupt = function(i) "interrupted")
    expect_identical(outcome, "interrupted")
    expect_identical(errors, 0)
    expect_identical(priceWith()$value, referenceValue)
})

test_that("a callback's warnings reach the caller and pricing goes on", {
    warned <- function(t, s) { warning("leverage extrapolated"); 1 }
    warnings <- 0
    value <- withCallingHandlers(priceWith(warned)$value, warning = function(w) {
        warnings <<- warnings + 1
        invokeRestart("muffleWarning")
    })
    expect_gt(warnings, 0)
    expect_identical(value, referenceValue)
})

test_that("a user interrupt (SIGINT) during a callback ends the call as an interrupt", {
    # A real signal: run it where a mishandled one cannot stop the test runner.
    outcome <- inChildProcess(function() {
        d <- Sys.Date()
        process <- new("HestonProcess", r = function(t) 0, q = function(t) 0, spot = 100,
                       kappa = 1.5768, theta = 0.0398, sigma = 0.5751, rho = -0.5711,
                       v0 = 0.0175)
        price <- function(leverage) {
            hestonSLVOptionPricer_(d, 100, "CALL", "EUROPEAN", d + 30, process, leverage,
                                   10, 20, 10, 0, "Douglas")$value
        }
        expected <- price(function(t, s) 1)
        sent <- FALSE
        interrupted <- function(t, s) {
            if (!sent) {
                sent <<- TRUE
                tools::pskill(Sys.getpid(), tools::SIGINT)
                Sys.sleep(0.5)
            }
            1
        }
        errors <- 0
        result <- tryCatch(withCallingHandlers(price(interrupted),
                                               error = function(e) errors <<- errors + 1),
                           interrupt = function(i) "interrupted")
        list(result = result, errors = errors, after = price(function(t, s) 1),
             expected = expected)
    })
    expect_identical(outcome$result, "interrupted")
    expect_identical(outcome$errors, 0)
    expect_identical(outcome$after, outcome$expected)
})

test_that("an R error whose message is not text still reaches the caller as an eval_error", {
    # Such messages used to be read as text regardless: R's own error jumped
    # across the C++ frames, and an empty message was read past its end.
    outcomes <- inChildProcess(function() {
        d <- Sys.Date()
        process <- new("HestonProcess", r = function(t) 0, q = function(t) 0, spot = 100,
                       kappa = 1.5768, theta = 0.0398, sigma = 0.5751, rho = -0.5711,
                       v0 = 0.0175)
        failWith <- function(message) {
            condition <- structure(class = c("deskError", "error", "condition"),
                                   list(message = message, call = NULL))
            leverage <- function(t, s) stop(condition)
            tryCatch(hestonSLVOptionPricer_(d, 100, "CALL", "EUROPEAN", d + 30, process,
                                            leverage, 10, 20, 10, 0, "Douglas"),
                     error = function(e) list(class = class(e)[1], message = conditionMessage(e)))
        }
        lapply(list(null = NULL, empty = character(0), number = 42, two = c("first", "second")),
               failWith)
    })
    expected <- list(null = "", empty = "", number = "42", two = "first")
    for (name in names(expected)) {
        expect_identical(outcomes[[name]], list(class = "Rcpp::eval_error", message = expected[[name]]),
                         info = name)
    }
})

test_that("a pricing inside a callback works, and its failure fails the outer pricing", {
    # Nested entries into the library: in a child process, since a guard that
    # mishandles nesting would corrupt the R session.
    outcome <- inChildProcess(function() {
        d <- Sys.Date()
        process <- new("HestonProcess", r = function(t) 0, q = function(t) 0, spot = 100,
                       kappa = 1.5768, theta = 0.0398, sigma = 0.5751, rho = -0.5711,
                       v0 = 0.0175)
        price <- function(leverage, optionType = "CALL") {
            hestonSLVOptionPricer_(d, 100, optionType, "EUROPEAN", d + 30, process, leverage,
                                   10, 20, 10, 0, "Douglas")$value
        }
        failure <- function(leverage) {
            tryCatch(price(leverage), error = function(e) list(class(e)[1], conditionMessage(e)))
        }
        unit <- function(t, s) 1
        nestedCalls <- 0
        nested <- function(t, s) {
            if (nestedCalls < 3) {
                nestedCalls <<- nestedCalls + 1
                price(unit)
            }
            1
        }
        list(expected = price(unit), nested = price(nested),
             innerCheck = failure(function(t, s) price(unit, "CALLS")),
             innerCallback = failure(function(t, s) price(function(t, s) stop("inner curve"))),
             after = price(unit))
    })
    expect_identical(outcome$nested, outcome$expected)
    expect_identical(outcome$innerCheck, list("Rcpp::eval_error", "unknown option type"))
    expect_identical(outcome$innerCallback, list("Rcpp::eval_error", "inner curve"))
    expect_identical(outcome$after, outcome$expected)
})
