# Callbacks into R made by a guarded pricer: every way out of an R callback
# (an error, an interrupt, a warning or message handled by the caller, a
# restart, a warning turned into an error) first releases what the native
# computation holds, then ends the call as R intended.

tinyGrid <- list(tGrid = 2, xGrid = 5, vGrid = 3)

pricedWith <- function(leverage, grid = tinyGrid) {
    hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", today() + 365,
                           hestonProcess(), leverage, grid$tGrid, grid$xGrid,
                           grid$vGrid, 0, "Douglas")
}

# How an expression ended, in one word or "first class: message".
outcomeOf <- function(expr) {
    tryCatch({ expr; "returned" },
             error = function(e) paste0(class(e)[1], ": ", conditionMessage(e)),
             interrupt = function(i) "interrupt")
}

endOf <- function(price) outcomeOf(price())

interrupt <- function() signalCondition(structure(class = c("interrupt", "condition"), list()))

# Whether the leverage function (the only holder of an environment with a
# finalizer) has been released by the time `around(price)` has ended and R
# has collected: the native side held it through the pricing's leverage
# surface, so this shows that every native object was destroyed.
leverageReleased <- function(jump, around) {
    state <- new.env()
    state$finalized <- FALSE
    state$outcome <- local({
        witness <- new.env()
        reg.finalizer(witness, function(e) state$finalized <- TRUE)
        calls <- 0
        leverage <- function(t, s) {
            force(witness)
            calls <<- calls + 1
            if (calls == 3) jump()
            1
        }
        around(function() pricedWith(leverage))
    })
    invisible(gc())
    invisible(gc())
    state
}

jumpCases <- list(
    list(name = "error", jump = function() stop("boom"), around = endOf,
         expected = "Rcpp::eval_error: boom"),
    list(name = "interrupt", jump = interrupt, around = endOf,
         expected = "interrupt"),
    list(name = "warning caught by the caller",
         jump = function() warning("w1"),
         around = function(price) tryCatch(price(), warning = conditionMessage),
         expected = "w1"),
    list(name = "message caught by the caller",
         jump = function() message("m1"),
         around = function(price) tryCatch(price(), message = conditionMessage),
         expected = "m1\n"),
    list(name = "restart established outside the call",
         jump = function() invokeRestart("skipPricing", "skipped"),
         around = function(price) withRestarts(price(), skipPricing = identity),
         expected = "skipped"),
    list(name = "warning converted into an error",
         jump = function() warning("w2"),
         around = function(price) {
             old <- options(warn = 2)
             on.exit(options(old))
             outcomeOf(price())
         },
         expected = "Rcpp::eval_error: (converted from warning) w2"),
    list(name = "error three calls deep",
         jump = function() pricedWith(function(t, s) pricedWith(function(t, s) stop("deep trouble"))),
         around = endOf, expected = "Rcpp::eval_error: deep trouble"),
    list(name = "interrupt three calls deep",
         jump = function() pricedWith(function(t, s) pricedWith(function(t, s) interrupt())),
         around = endOf, expected = "interrupt")
)

test_that("every jump out of a callback ends the call as R intends and releases everything", {
    reference <- pricedWith(unitLeverage)
    for (case in jumpCases) {
        state <- leverageReleased(case$jump, case$around)
        expect_identical(state$outcome, case$expected, label = case$name)
        expect_true(state$finalized, label = paste(case$name, "releases the leverage"))
        expect_identical(pricedWith(unitLeverage), reference,
                         label = paste("a pricing after:", case$name))
    }
})

test_that("an R error in a callback stops the computation with the old guard's condition", {
    calls <- 0
    condition <- conditionOf(pricedWith(function(t, s) {
        calls <<- calls + 1
        if (calls == 3) stop("boom")
        1
    }))
    expect_identical(class(condition),
                     c("Rcpp::eval_error", "C++Error", "error", "condition"))
    expect_identical(conditionMessage(condition), "boom")
    expect_null(condition$cppstack)
    expect_identical(calls, 3)
    caught <- tryCatch(pricedWith(function(t, s) stop("boom")), "C++Error" = function(e) "caught")
    expect_identical(caught, "caught")

    results <- list(list(value = c(1, 2), message = "expecting a single value"),
                    list(value = "a", message = "not compatible with requested type"))
    for (r in results) {
        condition <- conditionOf(pricedWith(function(t, s) r$value))
        expect_identical(class(condition)[1], "Rcpp::not_compatible")
        expect_identical(conditionMessage(condition), r$message)
    }
})

test_that("conditions handled without leaving the callback change nothing", {
    reference <- pricedWith(unitLeverage)
    muffled <- withCallingHandlers(pricedWith(function(t, s) { warning("w"); 1 }),
                                   warning = function(w) invokeRestart("muffleWarning"))
    expect_identical(muffled, reference)
    handledInside <- pricedWith(function(t, s) tryCatch(stop("inner"), error = function(e) 1))
    expect_identical(handledInside, reference)
    innerFailureCaught <- pricedWith(function(t, s) {
        tryCatch(pricedWith(function(t, s) stop("inner pricing")), error = function(e) 1)
    })
    expect_identical(innerFailureCaught, reference)
})

test_that("a callback may call other pricers, guarded or not", {
    reference <- pricedWith(unitLeverage)
    dnt <- function() {
        bsDoubleNoTouchBarrierPricer(today(), 80, 120, 0, "KNOCKOUT", 100, "CALL",
                                     "CASHORNOTHING", today() + 91, 100, 0.02, 0.05, 0.2)
    }
    nested <- list()
    calls <- 0
    outer <- pricedWith(function(t, s) {
        calls <<- calls + 1
        if (calls <= 3) nested[[calls]] <<- list(pricedWith(unitLeverage), dnt())
        1
    })
    expect_identical(outer, reference)
    for (n in nested) {
        expect_identical(n[[1]], reference)
        expect_identical(n[[2]], dnt())
    }
})

test_that("each callback gets arguments of its own", {
    first <- NULL
    firstCopy <- NULL
    pricedWith(function(t, s) {
        if (is.null(first)) {
            first <<- list(t, s)
            firstCopy <<- list(t + 0, s + 0)
        }
        1
    })
    expect_identical(first, firstCopy)
})

test_that("many failing calls in a row leave the session sound", {
    reference <- pricedWith(unitLeverage)
    for (i in 1:500) {
        conditionOf(pricedWith(function(t, s) stop("boom")))
        conditionOf(pricedWith(function(t, s) interrupt()))
        tryCatch(pricedWith(function(t, s) warning("w")), warning = identity)
    }
    expect_identical(pricedWith(unitLeverage), reference)
})
