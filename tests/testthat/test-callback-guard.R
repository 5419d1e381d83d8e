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

# Every entry point that calls R, with `callback` in the place of its R
# function: the leverage of the pricers, the local volatility of the
# calibrations (run by the first leverageFunction call), the rate curve of
# the Heston local volatility surface.
slvEntries <- list(
    barrier = function(callback)
        hestonSLVBarrierPricer_(today(), 80, 1, "DOWNOUT", 100, "CALL", today() + 91,
                                hestonProcess(), callback, 2, 5, 3, 0, "Douglas"),
    "double no-touch" = function(callback)
        hestonSLVDoubleNoTouchBarrierPricer_(today(), 80, 120, 0, "KNOCKOUT", 100, "CALL",
                                             "CASHORNOTHING", today() + 91, hestonProcess(),
                                             callback, 2, 5, 3, 0, "Hundsdorfer"),
    "forward start" = function(callback)
        hestonSLVForwardOptionPricer(today(), 1, today() + 30, "CALL", today() + 91, 8,
                                     hestonProcess(), callback),
    "Monte Carlo calibration" = function(callback)
        HestonSLVMCModel(today(), today() + 30, callback, fellerProcess(),
                         mcParams(timeStepsPerYear = 52, nBins = 5,
                                  calibrationPaths = 64))$leverageFunction(0.05, 100),
    "Fokker-Planck calibration" = function(callback)
        HestonSLVFDMModel(today(), today() + 10, callback, fellerProcess(),
                          fdmParams(21, 11))$leverageFunction(0.01, 100),
    "local volatility surface" = function(callback)
        HestonLocalVolSurface(today(), today() + 8,
                              fellerProcess(r = function(t) callback(t, 100)))$localVol(0.01, 100)
)

# How `around(run)` ended when the R function handed to `entry` leaves by
# `jump` at its third call, and whether that function (the only holder of an
# environment with a finalizer) was collected afterwards: the native objects
# that held it are gone.
jumpOutcome <- function(entry, jump, around) {
    state <- new.env()
    state$finalized <- 0
    state$outcome <- local({
        witness <- new.env()
        reg.finalizer(witness, function(e) state$finalized <- state$finalized + 1)
        calls <- 0
        callback <- function(t, s) {
            force(witness)
            calls <<- calls + 1
            if (calls == 3) jump()
            0.2
        }
        around(function() entry(callback))
    })
    for (i in 1:3) invisible(gc())
    state
}

test_that("every entry calling R ends as R intends after a jump and releases what it held", {
    leaves <- jumpCases[c(1, 3, 5)]  # an error, a warning caught by the caller, a restart
    entries <- names(slvEntries)
    # valgrind computes long double in double precision, and the Fokker-Planck
    # calibration's non-central chi-squared distribution then fails with NaN
    if (nzchar(Sys.getenv("SKARVEL_UNDER_VALGRIND")))
        entries <- setdiff(entries, "Fokker-Planck calibration")
    for (entryName in entries) {
        entry <- slvEntries[[entryName]]
        reference <- entry(function(t, s) 0.2)
        for (case in leaves) {
            label <- paste(entryName, "-", case$name)
            state <- jumpOutcome(entry, case$jump, case$around)
            expect_identical(state$outcome, case$expected, label = label)
            expect_identical(state$finalized, 1, label = paste(label, "releases the callback"))
            expect_identical(entry(function(t, s) 0.2), reference,
                             label = paste("the same call after:", label))
        }
    }
})

test_that("a leverage calling a calibrated model's leverage function can fail at either level", {
    model <- function(localVol) {
        HestonSLVMCModel(today(), today() + 30, localVol, fellerProcess(),
                         mcParams(timeStepsPerYear = 52, nBins = 5, calibrationPaths = 64))
    }
    nestedPricing <- function(localVol, outerJump = function() NULL) {
        lev <- model(localVol)$leverageFunction
        calls <- 0
        pricedWith(function(t, s) {
            calls <<- calls + 1
            if (calls == 3) outerJump()
            lev(t, s)
        })
    }
    reference <- nestedPricing(function(t, s) 0.2)
    expect_true(is.finite(reference$value))
    cases <- list(
        list(name = "the inner calibration fails", inner = function() stop("boom"),
             outer = function() NULL, around = endOf, expected = "Rcpp::eval_error: boom"),
        list(name = "the inner calibration warns, the caller catches it",
             inner = function() warning("w1"), outer = function() NULL,
             around = function(price) tryCatch(price(), warning = conditionMessage),
             expected = "w1"),
        list(name = "the outer leverage fails after the calibration",
             inner = function() NULL, outer = function() stop("outer"), around = endOf,
             expected = "Rcpp::eval_error: outer"))
    for (case in cases) {
        state <- jumpOutcome(function(localVol) nestedPricing(localVol, case$outer),
                             case$inner, case$around)
        expect_identical(state$outcome, case$expected, label = case$name)
        expect_identical(state$finalized, 1, label = paste(case$name, "releases the model"))
        expect_identical(nestedPricing(function(t, s) 0.2), reference,
                         label = paste("a nested pricing after:", case$name))
    }
})

test_that("the guard's routines called again after their entry has ended do nothing", {
    # R code can take the guard handler's arguments from the call stack
    # inside a callback; calling its body routine after the pricer returned
    # dereferenced a dead entry. Run it in a child process.
    outcome <- inChildProcess(function() {
        kept <- NULL
        leverage <- function(t, s) {
            if (is.null(kept)) {
                for (frame in sys.frames())
                    if (exists("body", frame, inherits = FALSE) &&
                        exists("take", frame, inherits = FALSE))
                        kept <<- mget(c("xp", "body", "take"), frame)
            }
            1
        }
        price <- function() hestonSLVOptionPricer_(Sys.Date(), 100, "CALL", "EUROPEAN",
                                                   Sys.Date() + 30, HestonProcess(), leverage,
                                                   5, 5, 3, 0, "Douglas")$value
        first <- price()
        list(found = !is.null(kept),
             body = .Call(kept$body, kept$xp),
             take = .Call(kept$take, kept$xp, simpleError("late")),
             again = identical(price(), first))
    })
    expect_identical(outcome, list(found = TRUE, body = NULL, take = FALSE, again = TRUE))
})
