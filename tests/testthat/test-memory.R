# Every R function a native object holds is released once that object is
# gone, after calls that succeed and after calls that fail in a callback
# (bench/memory.R repeats this thousands of times and watches the resident
# memory).

# R functions whose environments count their collection.
watcher <- function() {
    counts <- new.env()
    counts$made <- 0
    counts$released <- 0
    watch <- function(f) {
        counts$made <- counts$made + 1
        witness <- new.env(parent = globalenv())
        reg.finalizer(witness, function(e) counts$released <- counts$released + 1)
        environment(f) <- witness
        f
    }
    list(watch = watch, counts = counts)
}

# Each entry takes a local volatility or leverage function and a rate curve.
memoryEntries <- list(
    vanilla = function(f, r) hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN",
                                                    today() + 91, hestonProcess(r = r), f,
                                                    2, 5, 3, 0, "Douglas"),
    "forward start" = function(f, r) hestonSLVForwardOptionPricer(today(), 1, today() + 30,
                                                                  "CALL", today() + 91, 4,
                                                                  hestonProcess(r = r), f),
    HestonSLVMCModel = function(f, r)
        HestonSLVMCModel(today(), today() + 30, f, fellerProcess(r = r),
                         mcParams(timeStepsPerYear = 52, nBins = 5,
                                  calibrationPaths = 64))$leverageFunction(0.05, 100),
    HestonSLVFDMModel = function(f, r)
        HestonSLVFDMModel(today(), today() + 10, f, fellerProcess(r = r),
                          fdmParams(21, 11))$leverageFunction(0.01, 100),
    HestonLocalVolSurface = function(f, r)
        HestonLocalVolSurface(today(), today() + 8, fellerProcess(r = r))$localVol(0.01, 100))

test_that("each held R function is released exactly once, whether the call succeeds or fails", {
    for (name in names(memoryEntries)) {
        for (failing in c(FALSE, TRUE)) {
            w <- watcher()
            for (i in 1:10) {
                f <- w$watch(if (failing) function(t, s) stop("fails") else function(t, s) 0.2)
                # the surface calls no such function: its rate curve fails instead
                r <- w$watch(if (failing && name == "HestonLocalVolSurface")
                                 function(t) stop("fails") else function(t) 0)
                conditionOf(memoryEntries[[name]](f, r))
                rm(f, r)
            }
            for (k in 1:3) invisible(gc())
            label <- paste(name, if (failing) "failing" else "succeeding")
            expect_identical(w$counts$made, 20, label = label)
            expect_identical(w$counts$released, 20, label = label)
        }
    }
})
