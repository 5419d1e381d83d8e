# Books priced through priceBook(): six options, four vanillas and two
# barriers, on a grid of 20 time steps, 40 spot and 20 variance points.

bookGrid <- list(tGrid = 20, xGrid = 40, vGrid = 20, dampingSteps = 0,
                 fdmScheme = "ModifiedCraigSneyd")

mixedBook <- function() {
    data.frame(pricer = c(rep("hestonSLVOptionPricer", 4), rep("hestonSLVBarrierPricer_", 2)),
               strike = c(90, 100, 110, 100, 100, 100),
               optionType = c("PUT", "CALL", "CALL", "PUT", "CALL", "PUT"),
               maturityDate = today() + c(91, 91, 182, 365, 182, 182),
               barrier = c(NA, NA, NA, NA, 80, 120), rebate = c(NA, NA, NA, NA, 0, 1),
               barrierType = c(NA, NA, NA, NA, "DOWNOUT", "UPIN"),
               stringsAsFactors = FALSE)
}

skewLeverage <- function(t, s) 1 + 0.2 * log(s / 100)^2

priceMixedBook <- function(...) {
    do.call(priceBook, c(list(mixedBook(), hestonProcess(r = flatRate(0.02)),
                              leverage = leverageTable(skewLeverage, c(0, 1), seq(50, 200, by = 10))),
                         bookGrid, list(...)))
}

test_that("each row of a book gets the results of its own pricer", {
    book <- mixedBook()
    priced <- priceMixedBook()
    expect_identical(priced[names(book)], book)
    lev <- asLeverageFunction(leverageTable(skewLeverage, c(0, 1), seq(50, 200, by = 10)))
    vanilla <- do.call(hestonSLVOptionPricer,
                       c(list(strike = book$strike[1:4], optionType = book$optionType[1:4],
                              maturityDate = book$maturityDate[1:4],
                              hestonProcess = hestonProcess(r = flatRate(0.02)),
                              leverageFct = lev), bookGrid))
    expect_identical(as.list(priced[1:4, names(vanilla)[-(1:3)]]), as.list(vanilla[-(1:3)]))
    barrier <- do.call(hestonSLVBarrierPricer_,
                       c(list(today(), 120, 1, "UPIN", 100, "PUT", today() + 182,
                              hestonProcess(r = flatRate(0.02)), lev), unname(bookGrid)))
    expect_identical(unlist(priced[6, names(barrier)]), unlist(barrier))
})

test_that("a book priced on two worker processes gives exactly the sequential numbers", {
    oldPlan <- future::plan(future::sequential)
    on.exit(future::plan(oldPlan), add = TRUE)
    sequential <- priceMixedBook()
    # A rate curve of the global environment calling another with a global
    # level: the workers' global environments hold neither.
    evalq({ bookRateLevel <- 0.02; bookRateCurve <- function(t) bookRateLevel }, globalenv())
    on.exit(rm(bookRateLevel, bookRateCurve, envir = globalenv()), add = TRUE)
    globalCurve <- evalq(function(t) bookRateCurve(t), globalenv())
    book <- data.frame(strike = c(90, 110), maturityDate = today() + 91)
    fromGlobals <- priceBook(book, hestonProcess(r = globalCurve), xGrid = 40, vGrid = 20)
    future::plan(future::multisession, workers = 2)
    expect_identical(priceMixedBook(chunkSize = 1), sequential)
    expect_identical(priceMixedBook(), sequential)
    expect_identical(priceBook(book, hestonProcess(r = globalCurve), xGrid = 40, vGrid = 20),
                     fromGlobals)
    expect_identical(fromGlobals,
                     priceBook(book, hestonProcess(r = flatRate(0.02)), xGrid = 40, vGrid = 20))
})

test_that("a book of several underlyings takes each one's process and leverage", {
    # Factor columns, as expand.grid() makes them, read as their labels.
    book <- data.frame(underlying = c("A", "B", "A", "B"), strike = c(100, 50, 110, 45),
                       optionType = c("CALL", "PUT", "PUT", "CALL"),
                       maturityDate = today() + 91, stringsAsFactors = TRUE)
    processes <- list(A = hestonProcess(), B = hestonProcess(spot = 50, r = flatRate(0.03)))
    leverages <- list(A = 1, B = skewLeverage)
    priced <- priceBook(book, processes, leverages, xGrid = 40, vGrid = 20)
    for (u in c("A", "B")) {
        labels <- lapply(book[book$underlying == u, -1], function(column)
            if (is.factor(column)) as.character(column) else column)
        alone <- priceBook(data.frame(labels, stringsAsFactors = FALSE),
                           processes[[u]], leverages[[u]], xGrid = 40, vGrid = 20)
        expect_identical(priced[priced$underlying == u, "value"], alone$value)
    }
})

test_that("progress is reported once per option", {
    # Progress is off by default outside interactive sessions.
    old <- options(progressr.enable = TRUE)
    on.exit(options(old))
    steps <- 0
    withCallingHandlers(priceMixedBook(chunkSize = 2), progression = function(p) {
        if (identical(p$type, "update")) steps <<- steps + p$amount
    })
    expect_identical(steps, 6)
})

test_that("a book refuses what it cannot price, naming the culprit", {
    model <- HestonSLVMCModel(today(), today() + 30, function(t, s) 0.2, fellerProcess(),
                              mcParams())
    book <- data.frame(strike = 100, maturityDate = today() + 30)
    cases <- list(
        list(args = list(transform(book, pricer = "blackScholes"), hestonProcess()),
             message = "unknown pricer blackScholes; the pricers are"),
        list(args = list(transform(book, barrier = 90), hestonProcess()),
             message = "column barrier is not an argument of hestonSLVOptionPricer (row 1)"),
        list(args = list(transform(book, xGrid = 40), hestonProcess(), xGrid = 40),
             message = "xGrid is given both as a column of the book and as an argument"),
        list(args = list(book, hestonProcess(),
                         list2env(list(leverageFunction = function(t, s) 1))),
             message = "a calibrated model cannot be sent to other R processes: give leverageGrid"),
        list(args = list(book, list(A = hestonProcess())),
             message = "hestonProcess is a list: the book needs a column underlying"),
        list(args = list(transform(book, underlying = "B"), list(A = hestonProcess())),
             message = "hestonProcess has no element for underlying B"),
        list(args = list(book, hestonProcess(), "flat"),
             message = "the leverage must be a function of (t, s)"),
        list(args = list(rbind(book, book), hestonProcess(), xGrid = 40,
                         maturityDate = c(today() + 30, today() - 30)),
             message = "maturityDate is given both"),
        list(args = list(transform(rbind(book, book), optionType = c("CALL", "STRADDLE")),
                         hestonProcess(), xGrid = 40, vGrid = 20, stopOnError = TRUE),
             message = "row 2 (hestonSLVOptionPricer): unknown option type"))
    for (case in cases) {
        condition <- conditionOf(do.call(priceBook, case$args))
        expect_s3_class(condition, "error")
        expect_true(startsWith(conditionMessage(condition), case$message),
                    label = conditionMessage(condition))
    }
    # With a grid, the model is tabulated on it.
    grid <- list(times = (0:30) / 365, spots = seq(60, 160, by = 5))
    expect_identical(
        priceBook(book, fellerProcess(), model, leverageGrid = grid, xGrid = 40, vGrid = 20),
        priceBook(book, fellerProcess(), leverageTable(model, grid$times, grid$spots),
                  xGrid = 40, vGrid = 20))
})

test_that("a calibrated model as the leverage prices as the model itself, on every plan", {
    # It travels as its calibrated grid. Before, it was refused without a
    # leverageGrid even on the sequential plan.
    oldPlan <- future::plan(future::sequential)
    on.exit(future::plan(oldPlan), add = TRUE)
    model <- HestonSLVMCModel(today(), today() + 60, function(t, s) 0.2 + 0.1 * (s / 100 - 1)^2,
                              fellerProcess(), mcParams())
    book <- data.frame(strike = c(90, 100, 112), optionType = c("PUT", "CALL", "CALL"),
                       maturityDate = today() + c(30, 45, 60))
    direct <- do.call(hestonSLVOptionPricer,
                      c(list(strike = book$strike, optionType = book$optionType,
                             maturityDate = book$maturityDate, hestonProcess = fellerProcess(),
                             leverageFct = model), bookGrid))
    price <- function(leverage) do.call(priceBook, c(list(book, fellerProcess(), leverage),
                                                     bookGrid))
    inSession <- price(model)
    expect_identical(as.list(inSession[c("value", "delta", "impliedVol")]),
                     as.list(direct[c("value", "delta", "impliedVol")]))
    expect_identical(price(model$leverageFunction), inSession)
    file <- tempfile(fileext = ".rds")
    on.exit(unlink(file), add = TRUE)
    saveRDS(model, file)
    expect_identical(price(readRDS(file)), inSession)
    future::plan(future::multisession, workers = 2)
    expect_identical(price(model), inSession)
    # The pricers still check the market the model was calibrated in.
    other <- fellerProcess()
    other@kappa <- 2
    expect_warning(refused <- do.call(priceBook, c(list(book, other, model), bookGrid)),
                   "3 of 3 rows of the book failed")
    expect_match(refused$error, "kappa 1 there, 2 here")
})

test_that("columns no pricer takes pass through; a failing row fails alone", {
    book <- data.frame(trade = c("T1", "T2", "T3"), desk = "fx", strike = c(100, -110, NA),
                       maturityDate = today() + 91, stringsAsFactors = FALSE)
    grid <- list(xGrid = 40, vGrid = 20)
    # before: "column trade is not an argument of hestonSLVOptionPricer", and
    # a value of 208.4 for the strike of -110
    expect_warning(priced <- do.call(priceBook, c(list(book, hestonProcess()), grid)),
                   "2 of 3 rows of the book failed (rows 2, 3)", fixed = TRUE)
    expect_identical(priced[names(book)], book)
    alone <- do.call(hestonSLVOptionPricer, c(list(strike = 100, maturityDate = today() + 91,
                                                   hestonProcess = hestonProcess()), grid))
    expect_identical(priced$value[1], alone$value)
    expect_true(all(is.na(priced[2:3, c("value", "delta", "impliedVol")])))
    expect_identical(priced$error[1], NA_character_)
    expect_identical(priced$error[2], "strike must be a finite number at or above 0, not -110")
    expect_match(priced$error[3], "missing: strike$")
    # A book whose rows all price has no error column.
    expect_false("error" %in% names(do.call(priceBook, c(list(book[1, ], hestonProcess()),
                                                         grid))))
    expect_error(do.call(priceBook, c(list(book, hestonProcess()), grid, stopOnError = TRUE)),
                 "row 2 (hestonSLVOptionPricer): strike must be", fixed = TRUE)
})

test_that("a batch-scheduler backend prices the same book as the sequential plan", {
    skip_if_not_installed("future.batchtools")
    sequential <- priceMixedBook()
    oldOptions <- options(future.cache.path = file.path(tempdir(), "batchtools"))
    oldPlan <- future::plan(future.batchtools::batchtools_local)
    on.exit({ future::plan(oldPlan); options(oldOptions) }, add = TRUE)
    expect_identical(priceMixedBook(chunkSize = 3), sequential)
})
