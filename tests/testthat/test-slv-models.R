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

    test_that(paste(name, "with an end date on the reference date gives NaN on every call"), {
        localVol <- countingLocalVol()
        model <- newModel(localVol$f, endDate = today())
        expect_identical(c(model$leverageFunction(0, 100), model$leverageFunction(0.1, 100)),
                         c(NaN, NaN))
        # the Fokker-Planck model refuses the end date before any R call
        if (name == "HestonSLVFDMModel")
            expect_equal(localVol$calls(), 0)
    })

    test_that(paste(name, "R constructor refuses missing arguments"), {
        expect_error(get(name)(today(), today() + 30, function(t, s) 0.2, fellerProcess()),
                     paste0(name, "\\(\\) takes 5 arguments; missing: params"))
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
