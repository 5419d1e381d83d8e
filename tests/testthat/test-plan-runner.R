# How work reaches the workers of a future plan.

test_that("workers run QuantLib on one OpenMP thread, reached without Nagle's delay", {
    oldPlan <- future::plan(future::multisession, workers = 2)
    on.exit(future::plan(oldPlan), add = TRUE)
    book <- data.frame(strike = c(80, 90, 110, 120), maturityDate = today() + 91)
    priceBook(book, hestonProcess(), xGrid = 40, vGrid = 20, chunkSize = 1)
    # OMP_NUM_THREADS set in a running R process changes nothing: the count
    # before this call is the one the book left in each worker.
    threads <- future.apply::future_sapply(1:2, function(i)
        .Call("skarvel_setOpenMPThreads", 1L, PACKAGE = "Skarvel"),
        future.scheduling = Inf)
    expect_identical(threads, c(1L, 1L))
    # The search by port finds this session's end of each worker's connection.
    descriptions <- vapply(getAllConnections(), function(i)
        summary(getConnection(i))$description, "")
    ports <- unique(as.integer(sub("^.*:", "", grep("^<-", descriptions, value = TRUE))))
    expect_identical(.Call("skarvel_setTcpNoDelay", ports, PACKAGE = "Skarvel"), 2L)
})

test_that("the default chunks are four per worker, in order, within one row of each other", {
    for (n in c(1, 3, 4, 10, 210)) {
        chunks <- chunkIndices(n)
        expect_identical(unname(unlist(chunks)), seq_len(n))
        expect_length(chunks, min(n, 4))
        expect_lte(diff(range(lengths(chunks))), 1)
    }
    expect_identical(lengths(unname(chunkIndices(5, chunkSize = 2))), c(2L, 2L, 1L))
})
