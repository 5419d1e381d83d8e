# The pictures of leverage and local volatility surfaces draw into a PNG file.

drawsInto <- function(draw) {
    file <- tempfile(fileext = ".png")
    grDevices::png(file, width = 480, height = 360)
    values <- tryCatch(draw(), finally = grDevices::dev.off())
    expect_gt(file.size(file), 1000)
    unlink(file)
    values
}

test_that("leverage pictures of a model, a table and a function draw into a PNG", {
    model <- HestonSLVMCModel(today(), today() + 60, function(t, s) 0.25, fellerProcess(),
                              mcParams(calibrationPaths = 512))
    times <- seq(0.02, 60 / 365, length.out = 6)
    spots <- seq(85, 115, length.out = 7)
    for (type in c("persp", "contour")) {
        drawn <- drawsInto(function() plotLeverage(model, times, spots, type = type))
        expect_identical(drawn, unname(leverageSurface(model, times, spots)))
    }
    table <- leverageTable(model, times = times, spots = spots)
    drawn <- drawsInto(function() plot(table, theta = 120))
    expect_identical(drawn, table$values)
    drawsInto(function() plot(table, type = "contour"))
    drawsInto(function() plotLeverage(function(t, s) 1 + t * log(s / 100)^2, times, spots))
    expect_error(plotLeverage(model, times[1], spots), "at least two of each")
})

test_that("local volatility pictures of a Heston surface, Dupire quotes and a function draw", {
    surface <- fellerLocalVol30()
    times <- seq(0.01, 30 / 365, length.out = 5)
    spots <- seq(90, 110, length.out = 6)
    drawn <- drawsInto(function() plotLocalVol(surface, times, spots))
    # The Heston model's local volatility at the money is near sqrt(v0) = 0.2.
    expect_true(all(abs(drawn[, 3:4] - 0.2) < 0.02))
    drawsInto(function() plotLocalVol(function(t, s) 0.2, times, spots, type = "contour"))
    maturities <- today() + c(30, 91)
    strikes <- c(80, 90, 100, 110, 120)
    vols <- rbind(0.22 - 0.1 * log(strikes / 100), 0.21 - 0.05 * log(strikes / 100))
    dupire <- localVolFromImpliedVols(today(), maturities, strikes, vols, spot = 100,
                                      method = "splineDupire")
    drawn <- drawsInto(function() plotLocalVol(dupire))
    expect_identical(drawn, dupire$localVols)
    drawsInto(function() plot(dupire))
    expect_error(plotLocalVol(function(t, s) 0.2), "give the times and spots")
    expect_error(plotLocalVol(list(), times, spots), "must be a function of \\(t, s\\)")
})
