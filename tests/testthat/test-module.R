# The module's R face: its functions, the version entry, and the R functions
# that stand between users and the module's raw functions.

# Name and argument count of each function, as Rcpp's printout lists them.
moduleFunctionArities <- function() {
    lines <- capture.output(print(skarvelModule()))
    listed <- regmatches(lines, regexec("^(\\S+) : (\\d+) arguments$", lines))
    listed <- Filter(length, listed)
    setNames(vapply(listed, function(m) as.integer(m[3]), integer(1)),
             vapply(listed, `[`, character(1), 2))
}

test_that("the module lists this package's functions with empty docstrings", {
    arities <- moduleFunctionArities()
    expect_identical(arities[c("hestonSLVOptionPricer_", "bsDoubleNoTouchBarrierPricer")],
                     c(hestonSLVOptionPricer_ = 12L, bsDoubleNoTouchBarrierPricer = 13L))
    module <- skarvelModule()
    for (name in names(arities)) {
        expect_identical(attr(do.call("$", list(module, name)), "docstring"), "", info = name)
        expect_true(any(grepl('docstring = ""', capture.output(print(do.call("$", list(module, name)))),
                              fixed = TRUE)), info = name)
    }
})

test_that("every module function has an R function of the same name and arity", {
    # Beyond the module's arguments, the R function may take its own, after
    # them and with defaults (the forward-start pricer's threads).
    arities <- moduleFunctionArities()
    ownArguments <- list(hestonSLVForwardOptionPricer = "threads")
    for (name in names(arities)) {
        rFunction <- getExportedValue("Skarvel", name)
        expect_length(formals(rFunction), arities[[name]] + length(ownArguments[[name]]))
        own <- formals(rFunction)[-seq_len(arities[[name]])]
        expect_identical(names(own), as.character(ownArguments[[name]]), info = name)
        expect_false(any(vapply(own, identical, logical(1), quote(expr = ))), info = name)
    }
})

test_that("the library exports its two entry points and registers its .Call routines", {
    dll <- getLoadedDLLs()[["Skarvel"]]
    routines <- getDLLRegisteredRoutines(dll)
    expect_setequal(names(routines$.Call),
                    c("Skarvel_andreasenHugeLocalVol", "Skarvel_andreasenHugeValues",
                      "Skarvel_blackScholesTouchValue", "Skarvel_calibrateHeston",
                      "Skarvel_calibrateModel", "Skarvel_calibratedLeverageGrid",
                      "Skarvel_calibrationDensityInfo", "Skarvel_checkModuleArguments",
                      "Skarvel_densityPrices",
                      "Skarvel_evaluationDate", "Skarvel_forwardOptionPricer",
                      "Skarvel_gridSurfaceValues",
                      "Skarvel_hestonSLVDoubleTouchPricer", "Skarvel_hestonSLVTouchPricer",
                      "Skarvel_monteCarloCalibrationTimes", "Skarvel_newCalibrationDensity",
                      "Skarvel_savedLeverageValues", "Skarvel_setEvaluationDate",
                      "Skarvel_setOpenMPThreads", "Skarvel_setTcpNoDelay",
                      "Skarvel_vocabularies"))
    expect_length(c(routines$.C, routines$.Fortran, routines$.External), 0)
    expect_true(is.loaded("Skarvel_getQuantLibVersion", PACKAGE = "Skarvel"))
    expect_true(is.loaded("_rcpp_module_boot_HestonSLVModule", PACKAGE = "Skarvel"))
    skip_if(!nzchar(Sys.which("nm")), "nm is not installed")
    symbols <- system2("nm", c("-D", "--defined-only", shQuote(dll[["path"]])), stdout = TRUE)
    functions <- sub(".* T ", "", grep(" T ", symbols, value = TRUE))
    # and R's initialisation entry, which registers the routines
    expect_setequal(functions, c("Skarvel_getQuantLibVersion", "_rcpp_module_boot_HestonSLVModule",
                                 "R_init_Skarvel"))
})

test_that("the version entry gives QuantLib's version string", {
    expect_identical(quantLibVersion(), "1.29")
    expect_identical(.Call("Skarvel_getQuantLibVersion", PACKAGE = "Skarvel"), "1.29")
})

test_that("too few arguments give an R error and the session survives", {
    # The module's own functions crash R on too few arguments: run the calls
    # in a child process, and price normally there afterwards.
    outcome <- inChildProcess(function() {
        lines <- capture.output(print(skarvelModule()))
        names <- sub(" : .*", "", grep("^\\S+ : \\d+ arguments$", lines, value = TRUE))
        messages <- vapply(names, function(name) {
            f <- getExportedValue("Skarvel", name)
            tryCatch({ f(Sys.Date()); "no error" }, error = conditionMessage)
        }, character(1))
        after <- bsDoubleNoTouchBarrierPricer(Sys.Date(), 50, 150, 0, "KNOCKOUT", 100, "CALL",
                                              "PLAINVANILLA", Sys.Date() + 365, 100, 0,
                                              0.025, 0.075)$value
        list(messages = messages, after = after)
    })
    arities <- moduleFunctionArities()
    expect_setequal(names(outcome$messages), names(arities))
    for (name in names(arities)) {
        expect_match(outcome$messages[[name]],
                     sprintf("^%s\\(\\) takes %d arguments; missing: ", name,
                             length(formals(getExportedValue("Skarvel", name)))),
                     info = name)
    }
    expect_match(outcome$messages[["hestonSLVOptionPricer_"]], "missing: strike, optionType")
    expectWithin(outcome$after, 4.3515, 1e-3)
})

test_that("a missing argument in the middle is named", {
    e <- conditionOf(hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", today(),
                                            hestonProcess(), unitLeverage, 10, , 10, 0,
                                            "Douglas"))
    expect_s3_class(e, "error")
    expect_match(conditionMessage(e), "missing: xGrid$")
})

test_that("arguments may be given by name in any order", {
    d <- today()
    positional <- list(d, 50, 150, 0, "KNOCKOUT", 100, "CALL", "PLAINVANILLA", d + 365, 100,
                       0, 0.025, 0.075)
    named <- setNames(positional, names(formals(bsDoubleNoTouchBarrierPricer)))
    expect_identical(do.call(bsDoubleNoTouchBarrierPricer, rev(named)),
                     do.call(bsDoubleNoTouchBarrierPricer, positional))
})

test_that("extra arguments are refused", {
    expect_error(hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", today(),
                                        hestonProcess(), unitLeverage, 10, 10, 10, 0,
                                        "Douglas", 1),
                 "unused argument")
    expect_error(bsDoubleNoTouchBarrierPricer(today(), 50, 150, 0, "KNOCKOUT", 100, "CALL",
                                              "PLAINVANILLA", today(), 100, 0, 0, 0.1, 0),
                 "unused argument")
})

test_that("a raw module class refuses new() without arguments, as any other wrong argument list", {
    # Rcpp alone makes an empty instance there, whose first method call
    # aborts R: run it in a child process, for the package's module object and
    # for one loaded again, at the top level as a user would.
    outcomes <- inChildProcess(function() evalq({
        modules <- list(package = skarvelModule(),
                        again = suppressMessages(Rcpp::Module("HestonSLVModule",
                                                              PACKAGE = "Skarvel",
                                                              mustStart = TRUE)))
        refusal <- function(expr) tryCatch({ expr; "no error" }, error = function(e)
            list(class = class(e), message = conditionMessage(e)))
        lapply(modules, function(module)
            lapply(c(HestonSLVMCModel = "HestonSLVMCModel",
                     HestonSLVFDMModel = "HestonSLVFDMModel",
                     HestonLocalVolSurface = "HestonLocalVolSurface"), function(name) {
                generator <- do.call("$", list(module, name))
                list(none = refusal(new(generator)), one = refusal(new(generator, 1)),
                     generator = refusal(generator@generator$new()))
            }))
    }, globalenv()))
    refused <- list(class = c("std::range_error", "C++Error", "error", "condition"),
                    message = "no valid constructor available for the argument list")
    expect_named(outcomes, c("package", "again"))
    for (loaded in names(outcomes)) {
        for (name in names(outcomes[[loaded]])) {
            label <- function(call) sprintf("%s of %s (%s module)", call, name, loaded)
            expect_identical(outcomes[[loaded]][[name]]$none, refused, label = label("new()"))
            expect_identical(outcomes[[loaded]][[name]]$one, refused, label = label("new(, 1)"))
            expect_identical(outcomes[[loaded]][[name]]$generator, refused,
                             label = label("$new()"))
        }
    }
})

test_that("a module object loaded again builds the same instances as the package's", {
    # Its classes aborted R at construction: run it in a child process, at the
    # top level as a user would (the class is looked up from there), and price
    # there afterwards.
    outcome <- inChildProcess(function() evalq({
        process <- HestonProcess(spot = 100, kappa = 1, theta = 0.04, sigma = 0.3,
                                 rho = -0.5, v0 = 0.04)
        day <- Sys.Date()
        constructions <- list(
            HestonLocalVolSurface = list(args = list(day, day + 30, process),
                                         method = "localVol"),
            HestonSLVMCModel = list(args = list(day, day + 30, function(t, s) 0.2, process,
                                                HestonSLVMCParams(timeStepsPerYear = 26,
                                                                  nBins = 11,
                                                                  calibrationPaths = 256)),
                                    method = "leverageFunction"),
            HestonSLVFDMModel = list(args = list(day, day + 30, function(t, s) 0.2, process,
                                                 HestonSLVFDMParams(xGrid = 21, vGrid = 11,
                                                                    tMaxStepsPerYear = 20,
                                                                    tMinStepsPerYear = 10)),
                                     method = "leverageFunction"))
        instances <- function(module) lapply(names(constructions), function(name) {
            generator <- do.call("$", list(module, name))
            do.call(new, c(list(generator), constructions[[name]]$args))
        })
        values <- function(objects) mapply(function(object, construction)
            do.call("$", list(object, construction$method))(0.05, 100),
            objects, constructions)
        before <- values(instances(skarvelModule()))
        loading <- character()
        again <- withCallingHandlers(
            Rcpp::Module("HestonSLVModule", PACKAGE = "Skarvel", mustStart = TRUE),
            message = function(m) {
                loading <<- c(loading, conditionMessage(m))
                invokeRestart("muffleMessage")
            })
        after <- character()
        withCallingHandlers({
            fromAgain <- instances(again)
            fromPackage <- instances(skarvelModule())
            result <- list(
                before = before, again = values(fromAgain), package = values(fromPackage),
                wrapper = HestonLocalVolSurface(day, day + 30, process)$localVol(0.05, 100),
                printed = capture.output(print(fromAgain[[1]]), print(fromPackage[[1]])),
                pricing = bsDoubleNoTouchBarrierPricer(day, 50, 150, 0, "KNOCKOUT", 100,
                                                       "CALL", "PLAINVANILLA", day + 365, 100,
                                                       0, 0.025, 0.075)$value)
        }, message = function(m) after <<- c(after, conditionMessage(m)))
        c(result, list(loading = loading, after = after))
    }, globalenv()))
    expect_true(all(is.finite(outcome$before)))
    expect_identical(outcome$again, outcome$before)
    expect_identical(outcome$package, outcome$before)
    expect_identical(outcome$wrapper, outcome$before[[1]])
    # Instances of either module print alike, as Rcpp's objects of their class:
    # the package sets no methods on the module's classes but initialize.
    expect_match(outcome$printed, "^C\\+\\+ object <.*> of class 'HestonLocalVolSurface'")
    expectWithin(outcome$pricing, 4.3515, 1e-3)
    # Rcpp's load reports the second definitions; building instances adds no
    # report.
    expect_true(all(grepl("more than one class|Also defined by", outcome$loading)))
    expect_identical(outcome$after, character())
})

test_that("module classes refuse other argument counts before converting any argument", {
    module <- skarvelModule()
    constructorArity <- c(HestonSLVMCModel = 5, HestonSLVFDMModel = 5, HestonLocalVolSurface = 3)
    for (name in names(constructorArity)) {
        generator <- do.call("$", list(module, name))
        for (n in constructorArity[[name]] + c(-1, 1)) {
            # Arguments of the wrong types: a conversion would fail differently.
            condition <- conditionOf(do.call(new, c(list(generator), as.list(letters[seq_len(n)]))))
            expect_s3_class(condition, "std::range_error")
            expect_identical(conditionMessage(condition),
                             "no valid constructor available for the argument list",
                             label = sprintf("new(%s) with %d arguments", name, n))
        }
    }
    # Construction is lazy: no calibration runs for this instance.
    model <- new(module$HestonSLVMCModel, today(), today() + 30, function(t, s) 0.2,
                 hestonProcess(), bySlotAssignment("HestonSLVMCParams",
                                                   list(qmc = TRUE, timeStepsPerYear = 52,
                                                        nBins = 5, calibrationPaths = 64)))
    for (arguments in list(list(0.1), list(0.1, 100, 1))) {
        condition <- conditionOf(do.call(model$leverageFunction, arguments))
        expect_s3_class(condition, "std::range_error")
        expect_identical(conditionMessage(condition), "could not find valid method")
    }
})

test_that("the module's own functions have the arguments' names as formals, however loaded", {
    # Without formals they read past their arguments and crashed R when
    # called with too few: run the calls in a child process.
    outcome <- inChildProcess(function() {
        modules <- list(package = skarvelModule(),
                        again = Rcpp::Module("HestonSLVModule", PACKAGE = "Skarvel",
                                             mustStart = TRUE))
        lines <- capture.output(print(modules$package))
        names <- sub(" : .*", "", grep("^\\S+ : \\d+ arguments$", lines, value = TRUE))
        asLeverage <- do.call("$", list(modules$package, "hestonSLVBarrierPricer_"))
        list(formals = lapply(setNames(nm = names), function(name)
                 names(formals(do.call("$", list(modules$again, name))))),
             tooFew = lapply(modules, function(module) vapply(names, function(name)
                 tryCatch({ do.call("$", list(module, name))(Sys.Date()); "no error" },
                          error = conditionMessage), character(1))),
             asLeverage = tryCatch(hestonSLVOptionPricer_(Sys.Date(), 100, "CALL", "EUROPEAN",
                                                          Sys.Date() + 30, HestonProcess(),
                                                          asLeverage, 5, 5, 3, 0, "Douglas"),
                                   error = function(e) c(class(e)[1], conditionMessage(e))),
             after = bsDoubleNoTouchBarrierPricer(Sys.Date(), 50, 150, 0, "KNOCKOUT", 100,
                                                  "CALL", "PLAINVANILLA", Sys.Date() + 365,
                                                  100, 0, 0.025, 0.075)$value)
    })
    for (name in names(outcome$formals)) {
        expect_identical(outcome$formals[[name]],
                         head(names(formals(getExportedValue("Skarvel", name))),
                              length(outcome$formals[[name]])), label = name)
        for (loaded in names(outcome$tooFew))
            expect_match(outcome$tooFew[[loaded]][[name]],
                         sprintf("^argument \"%s\" is missing, with no default$",
                                 outcome$formals[[name]][2]), label = paste(loaded, name))
    }
    expect_identical(outcome$asLeverage,
                     c("Rcpp::eval_error", "argument \"rebate\" is missing, with no default"))
    expectWithin(outcome$after, 4.3515, 1e-3)
})

test_that("the module's own functions take their arguments by position or by name", {
    d <- today()
    positional <- list(d, 50, 150, 0, "KNOCKOUT", 100, "CALL", "PLAINVANILLA", d + 365, 100,
                       0, 0.025, 0.075)
    raw <- skarvelModule()$bsDoubleNoTouchBarrierPricer
    named <- setNames(positional, names(formals(raw)))
    expect_identical(do.call(raw, rev(named)), do.call(raw, positional))
    # the named function of the same name: the same value, in a data frame
    expect_identical(do.call(raw, positional),
                     as.list(do.call(bsDoubleNoTouchBarrierPricer, positional)["value"]))
    expect_error(do.call(raw, c(positional, 1)), "unused argument")
})
