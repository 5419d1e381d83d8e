# External pointers and "skarvelData" attributes made or changed by hand.
# Each case runs in a child R process: before, several crashed R or raised an
# R error across native frames. Now each gives a clear error or the value of
# calling the function back, and the child prices on.

test_that("a pointer is followed only when it holds a live instance of the class expected", {
    outcome <- inChildProcess(function() {
        messageOf <- function(expr) tryCatch({ expr; "no error" }, error = conditionMessage)
        process <- HestonProcess(kappa = 1, theta = 0.04, sigma = 0.3, rho = -0.5, v0 = 0.04)
        surface <- HestonLocalVolSurface(Sys.Date(), Sys.Date() + 10, process)
        model <- HestonSLVMCModel(Sys.Date(), Sys.Date() + 30, 0.2, process,
                                  HestonSLVMCParams(calibrationPaths = 256, nBins = 11,
                                                    timeStepsPerYear = 20))
        other <- HestonSLVMCModel(Sys.Date(), Sys.Date() + 30, 0.2, process,
                                  HestonSLVMCParams(calibrationPaths = 256, nBins = 11,
                                                    timeStepsPerYear = 20))
        # before: each of these segfaulted
        grid <- messageOf(.Call("Skarvel_calibratedLeverageGrid", surface$.pointer,
                                "HestonSLVFDMModel", PACKAGE = "Skarvel"))
        mcAsFdm <- messageOf(.Call("Skarvel_calibratedLeverageGrid", model$.pointer,
                                   "HestonSLVFDMModel", PACKAGE = "Skarvel"))
        # The module instance behind the model, its pointer replaced.
        native <- other[["native"]]
        assign(".pointer", surface$.pointer, envir = as.environment(native))
        method <- messageOf(native$leverageFunction(0.01, 100))
        modelMethod <- messageOf(other$leverageFunction(0.01, 100))
        printed <- messageOf(capture.output(print(other)))
        lev <- model$leverageFunction(0.01, 100)
        price <- hestonSLVOptionPricer(strike = 100, maturityDate = Sys.Date() + 30,
                                       hestonProcess = process, leverageFct = model,
                                       xGrid = 40, vGrid = 20)$value
        list(grid = grid, mcAsFdm = mcAsFdm, method = method, modelMethod = modelMethod,
             printed = printed, lev = lev, price = price)
    })
    expect_identical(outcome$grid, "pointer is not a live HestonSLVFDMModel of this session")
    expect_identical(outcome$mcAsFdm, "pointer is not a live HestonSLVFDMModel of this session")
    notLive <- "the object's .pointer is not a live instance of its class in this session"
    expect_identical(outcome$method, notLive)
    gone <- "the model's native object is gone"
    expect_match(outcome$modelMethod, gone, fixed = TRUE)
    expect_match(outcome$printed, gone, fixed = TRUE)
    expect_true(is.finite(outcome$lev) && outcome$lev > 0)
    expect_true(is.finite(outcome$price) && outcome$price > 0)
})

test_that("data the R constructors refuse is not read natively: the function is called back", {
    outcome <- inChildProcess(function() {
        forged <- function(kind, ...) {
            f <- function(t, s) 0.2
            attr(f, "skarvelData") <- list(kind = kind, ...)
            f
        }
        today <- Sys.Date()
        andreasenHuge <- function(...) {
            data <- list(referenceDate = today,
                         quotes = list(maturity = today + c(30, 30), strike = c(95, 105),
                                       impliedVol = c(0.2, 0.2)),
                         spot = 100, r = list(days = 0, rates = 0), q = list(days = 0, rates = 0),
                         calibrationType = "Call", interpolationType = "CubicSpline",
                         nGridPoints = 100)
            data <- utils::modifyList(data, list(...))
            do.call(forged, c(list("andreasenHuge"), data))
        }
        cases <- list(
            "grid of negative values" = forged("gridSurface", times = c(0, 1), spots = c(90, 110),
                                               values = matrix(-0.2, 2, 2)),
            "grid of zeros" = forged("gridSurface", times = c(0, 1), spots = c(90, 110),
                                     values = matrix(0, 2, 2)),
            "transposed grid" = forged("gridSurface", times = c(0, 0.5, 1), spots = c(90, 110),
                                       values = matrix(0.3, 2, 3)),
            "grid without dimensions" = forged("gridSurface", times = c(0, 1), spots = c(90, 110),
                                               values = rep(0.3, 4)),
            "constant of 1e10" = forged("constantSurface", value = 1e10),
            "constant of a string" = forged("constantSurface", value = "0.3"),
            "a kind without its data" = forged("constantSurface"),
            "a calibrated model of another kind" = forged("calibratedModel",
                                                          model = methods::new("externalptr")),
            "quotes not a list" = andreasenHuge(quotes = 1:3),
            "rates not a list" = andreasenHuge(r = "flat"),
            "quotes on the reference date" = andreasenHuge(
                quotes = list(maturity = today + c(0, 30), strike = c(95, 105),
                              impliedVol = c(0.2, 0.2))),
            "vols of 0" = andreasenHuge(quotes = list(maturity = today + c(30, 30),
                                                      strike = c(95, 105), impliedVol = c(0, 0.2))),
            "vols of 1e3" = andreasenHuge(quotes = list(maturity = today + c(30, 30),
                                                        strike = c(95, 105),
                                                        impliedVol = c(1e3, 0.2))),
            "nGridPoints 1e6" = andreasenHuge(nGridPoints = 1e6),
            "a quote twice" = andreasenHuge(quotes = list(maturity = today + c(30, 30),
                                                          strike = c(95, 95),
                                                          impliedVol = c(0.2, 0.2))))
        price <- function(leverage) {
            tryCatch(hestonSLVOptionPricer_(today, 100, "CALL", "EUROPEAN", today + 30,
                                            HestonProcess(), leverage, 20, 40, 10, 0,
                                            "Douglas")$value,
                     error = function(e) conditionMessage(e))
        }
        calledBack <- price(function(t, s) 0.2)
        # A sound attribute is read natively: its value, not the function's.
        native <- price(forged("constantSurface", value = 0.3))
        list(calledBack = calledBack, native = native,
             forged = vapply(cases, function(f) as.character(price(f)), character(1)),
             after = price(function(t, s) 0.2))
    })
    expect_false(isTRUE(all.equal(outcome$native, outcome$calledBack)))
    expect_identical(unname(outcome$forged), rep(as.character(outcome$calledBack), length(outcome$forged)),
                     label = paste(names(outcome$forged), outcome$forged, collapse = "; "))
    expect_identical(outcome$after, outcome$calledBack)
})

test_that("refused data is refused with a message, and refusals do not leak memory", {
    outcome <- inChildProcess(function() {
        rss <- function() {
            status <- readLines("/proc/self/status")
            as.numeric(gsub("[^0-9]", "", grep("^VmRSS:", status, value = TRUE))) / 1024
        }
        forged <- list(kind = "andreasenHuge", referenceDate = Sys.Date(), quotes = "not a list",
                       spot = 100, r = list(days = 0, rates = 0), q = 1:3)
        refuse <- function() tryCatch(.Call("Skarvel_andreasenHugeLocalVol", forged,
                                            PACKAGE = "Skarvel"),
                                      error = function(e) conditionMessage(e))
        message <- refuse()
        for (i in 2:5000) refuse()
        at5000 <- rss()
        for (i in 5001:20000) refuse()
        at20000 <- rss()
        list(message = message, growth = at20000 - at5000,
             price = hestonSLVOptionPricer(strike = 100, maturityDate = Sys.Date() + 30,
                                           hestonProcess = HestonProcess(), xGrid = 40,
                                           vGrid = 20)$value)
    })
    # before: an R error raised across C++ frames, 2.4 MB more per 20,000
    expect_identical(outcome$message,
                     "andreasenHuge data: no element \"maturity\" in a named list")
    # AddressSanitizer holds freed memory back from reuse for a while
    if (!nzchar(Sys.getenv("SKARVEL_UNDER_ASAN"))) expect_lt(outcome$growth, 1)
    expect_true(is.finite(outcome$price))
})
