# How work reaches the workers of a future plan.

test_that("workers run QuantLib on one OpenMP thread, reached without Nagle's delay", {
    oldPlan <- future::plan(future::multisession, workers = 2)
    on.exit(future::plan(oldPlan), add = TRUE)
    book <- data.frame(strike = c(80, 90, 110, 120), maturityDate = today() + 91)
    priceBook(book, hestonProcess(), xGrid = 40, vGrid = 20, chunkSize = 1)
    # OMP_NUM_THREADS set in a running R process changes nothing: the count
    # before this call is the one the book left in each worker.
    threads <- future.apply::future_sapply(1:2, function(i)
        .Call("Skarvel_setOpenMPThreads", 1L, PACKAGE = "Skarvel"),
        future.scheduling = Inf)
    expect_identical(threads, c(1L, 1L))
    # The search by port finds this session's end of each worker's connection.
    descriptions <- vapply(getAllConnections(), function(i)
        summary(getConnection(i))$description, "")
    ports <- unique(as.integer(sub("^.*:", "", grep("^<-", descriptions, value = TRUE))))
    expect_identical(.Call("Skarvel_setTcpNoDelay", ports, PACKAGE = "Skarvel"), 2L)
})

test_that("chunks deal the rows out in turn, one chunk per worker by default", {
    for (n in c(1, 3, 10)) {
        chunks <- chunkIndices(n)
        expect_identical(chunks, list(seq_len(n)))
    }
    expect_identical(chunkIndices(0), list())
    expect_identical(chunkIndices(5, chunkSize = 2), list(c(1L, 4L), c(2L, 5L), 3L))
    oldPlan <- future::plan(future::multisession, workers = 3)
    on.exit(future::plan(oldPlan), add = TRUE)
    expect_identical(lengths(chunkIndices(10)), c(4L, 3L, 3L))
    # A book priced in such chunks keeps its rows in order.
    book <- data.frame(strike = c(80, 90, 100, 110, 120), maturityDate = today() + 91)
    priced <- priceBook(book, hestonProcess(), xGrid = 40, vGrid = 20, chunkSize = 2)
    future::plan(future::sequential)
    expect_identical(priced, priceBook(book, hestonProcess(), xGrid = 40, vGrid = 20))
})
