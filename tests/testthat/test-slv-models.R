# What the Fokker-Planck and the Monte Carlo calibrated models share: lazy,
# cached calibration, NaN where QuantLib refuses, and lifetime owned by R.

calibratedModels <- list(
    HestonSLVFDMModel = function(localVol, endDate = today() + 30)
        HestonSLVFDMModel(today(), endDate, localVol, fellerProcess(), fdmParams(21, 11)),
    HestonSLVMCModel = function(localVol, endDate = today() + 30)
        HestonSLVMCModel(today(), endDate, localVol, fellerProcess(),
                         mcParams(calibrationPaths = 256)))

for (name in names(calibratedModels)) {
    newModel <- calibratedModels[[name]]

    test_that(paste(name, "calibrates on the first leverageFunction call, once"), {
        localVol <- countingLocalVol()
        model <- newModel(localVol$f)
        expect_equal(localVol$calls(), 0)
        lev <- model$leverageFunction
        first <- lev(15 / 365, 100)
        calibrationCalls <- localVol$calls()
        expect_gt(calibrationCalls, 0)
        expect_true(is.finite(first))
        expect_identical(lev(15 / 365, 100), first)
        expect_true(is.finite(lev(29 / 365, 101)))
        expect_equal(localVol$calls(), calibrationCalls)
    })

    test_that(paste(name, "reports an R error of the local volatility and calibrates again later"), {
        failing <- TRUE
        model <- newModel(function(t, s) if (failing) stop("no local vol today") else 0.2)
        error <- conditionOf(model$leverageFunction(0.05, 100))
        expect_s3_class(error, "error")
        expect_identical(conditionMessage(error), "no local vol today")
        failing <- FALSE
        expect_true(is.finite(model$leverageFunction(0.05, 100)))
    })

    test_that(paste(name, "gives NaN for a negative time and numbers outside the calibrated range"), {
        model <- newModel(function(t, s) 0.2)
        lev <- model$leverageFunction
        expect_identical(lev(-0.1, 100), NaN)
        expect_true(is.finite(lev(-0.1 + 0.2, 100)))
        expect_true(all(is.finite(c(lev(2, 100), lev(0.05, 1), lev(0.05, 1e4)))))
    })

    test_that(paste(name, "takes the edge values beyond its grid, at t = 0 and after the end date"), {
        # A local volatility that varies in spot, so that the leverage does.
        model <- newModel(function(t, s) 0.2 * (100 / s)^0.3)
        lev <- model$leverageFunction
        end <- 30 / 365
        for (t in c(0, 15 / 365, end, 2 * end, 5)) {
            far <- sapply(c(1e-6, 1e-3, 1e4, 1e6), function(s) lev(t, s))
            expect_identical(far[1], far[2], label = paste("low spots at", t))
            expect_identical(far[3], far[4], label = paste("high spots at", t))
            expect_true(all(far > 0 & far < 10), label = paste(far, collapse = " "))
        }
        # no time beyond the end date differs from the end date
        atSpots <- function(t) sapply(c(1e-3, 90, 100, 110, 1e6), function(s) lev(t, s))
        expect_identical(atSpots(2 * end), atSpots(end))
        expect_identical(atSpots(5), atSpots(end))
    })

    test_that(paste(name, "refuses a long vector from its local volatility and calibrates afterwards"), {
        # 1:2^31 has more elements than R's Rf_length can count (ALTREP, cheap)
        calls <- 0
        localVol <- function(t, s) {
            calls <<- calls + 1
            if (calls == 7) 1:2^31 else 0.2
        }
        model <- newModel(localVol)
        error <- conditionOf(model$leverageFunction(0.05, 100))
        expect_identical(class(error), c("Rcpp::not_compatible", "C++Error", "error", "condition"))
        expect_identical(conditionMessage(error), "expecting a single value")
        expect_identical(model$leverageFunction(0.05, 100),
                         newModel(function(t, s) 0.2)$leverageFunction(0.05, 100))
        # The module's method takes one number; the model's, vectorised in R,
        # refuses a vector it could not index.
        native <- moduleModel(name, today() + 30, function(t, s) 0.2)
        expect_identical(class(conditionOf(native$leverageFunction(1:2^31, 100)))[1],
                         "Rcpp::not_compatible")
        expect_error(model$leverageFunction(1:2^31, 100), "at most 2147483647 are read at once")
    })

    test_that(paste(name, "with an end date on the reference date gives NaN on every call"), {
        localVol <- countingLocalVol()
        # The module's class itself; the R constructor refuses the end date.
        model <- moduleModel(name, today(), localVol$f)
        expect_identical(c(model$leverageFunction(0, 100), model$leverageFunction(0.1, 100)),
                         c(NaN, NaN))
        # the Fokker-Planck model refuses the end date before any R call
        if (name == "HestonSLVFDMModel")
            expect_equal(localVol$calls(), 0)
        expect_error(newModel(localVol$f, endDate = today()),
                     sprintf("^endDate %s is not after referenceDate %s", format(today()),
                             format(today())))
    })

    test_that(paste(name, "R constructor refuses missing arguments"), {
        expect_error(get(name)(today(), today() + 30, function(t, s) 0.2, fellerProcess()),
                     paste0(name, "\\(\\) takes 6 arguments; missing: params"))
    })

    test_that(paste(name, "is freed by the garbage collector, and with it its R functions"), {
        freed <- inChildProcess(local({
            newModel <- get(name)
            process <- fellerProcess()
            params <- if (name == "HestonSLVFDMModel") fdmParams(21, 11) else mcParams(calibrationPaths = 256)
            function() {
                finalized <- 0
                localVol <- local({
                    probe <- new.env()
                    reg.finalizer(probe, function(e) finalized <<- finalized + 1)
                    function(t, s) { probe; 0.2 }
                })
                model <- newModel(Sys.Date(), Sys.Date() + 30, localVol, process, params)
                rm(localVol)
                invisible(gc())
                held <- finalized
                value <- model$leverageFunction(0.05, 100)
                rm(model)
                for (i in 1:3) invisible(gc())
                c(held = held, value = is.finite(value), freed = finalized)
            }
        }))
        expect_equal(freed, c(held = 0, value = 1, freed = 1))
    })
}

test_that("settings that crash QuantLib's calibrations are refused at construction", {
    cases <- data.frame(
        model = c("HestonSLVFDMModel", "HestonSLVFDMModel", "HestonSLVFDMModel", "HestonSLVMCModel"),
        slot = c("xGrid", "xGrid", "vGrid", "calibrationPaths"),
        value = c(0, 1, 0, 0),
        message = c("xGrid must be at least 2", "xGrid must be at least 2",
                    "vGrid must be at least 2", "calibrationPaths must be at least 1"))
    for (i in seq_len(nrow(cases))) {
        params <- if (cases$model[i] == "HestonSLVFDMModel") fdmParams(21, 11) else mcParams()
        slot(params, cases$slot[i]) <- cases$value[i]
        process <- fellerProcess()
        message <- inChildProcess(local({
            model <- cases$model[i]
            function() tryCatch({
                m <- get(model)(Sys.Date(), Sys.Date() + 30, function(t, s) 0.2, process, params)
                m$leverageFunction(0.05, 100)
                "no error"
            }, error = conditionMessage)
        }))
        expect_match(message, cases$message[i], fixed = TRUE,
                     label = paste(cases$model[i], cases$slot[i], cases$value[i]))
    }
})
