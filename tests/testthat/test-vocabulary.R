# R's checks take their words from the library's own tables: every word of a
# vocabulary passes R's check and is understood by the library, and a word of
# none is refused in R as the library refuses it.

test_that("the library hands R every vocabulary its checks read, each with its error", {
    tables <- .Call("Skarvel_vocabularies", PACKAGE = "Skarvel")
    expect_setequal(names(tables),
                    c("exerciseType", "payoffType", "optionType", "barrierType",
                      "doubleBarrierType", "touchType", "touchPayoffType", "payment",
                      "greensAlgorithm", "transformationType", "calibrationType",
                      "interpolationType", "fdmScheme", "dataKind"))
    for (name in names(tables)) {
        expect_type(tables[[name]]$words, "character")
        expect_gt(length(tables[[name]]$words), 1)
        expect_false(anyDuplicated(tables[[name]]$words) > 0, label = name)
        expect_true(nzchar(tables[[name]]$unknown), label = name)
    }
})

test_that("every Fokker-Planck setting word builds a model's settings, any other is refused", {
    slots <- c(greensAlgorithm = "greensAlgorithm", transformationType = "transformationType",
               fdmSchemeType = "fdmScheme")
    for (slot in names(slots)) {
        for (word in Skarvel:::words(slots[[slot]])) {
            expect_s4_class(do.call(HestonSLVFDMParams, stats::setNames(list(word), slot)),
                            "HestonSLVFDMParams")
        }
        expect_error(do.call(HestonSLVFDMParams, stats::setNames(list("Nonesuch"), slot)),
                     slot)
    }
})

# A word the module understands may still be one its engine does not price
# (KIKO, KOKI, an asset-or-nothing double barrier): it is then refused with
# the engine's reason, not as an unknown word.
test_that("every double-barrier, option and payoff word is understood by the module; others get its text", {
    price <- function(barrierType = "KNOCKOUT", optionType = "CALL", payoffType = "PLAINVANILLA")
        tryCatch(skarvelModule()$bsDoubleNoTouchBarrierPricer(
            today(), 50, 150, 0, barrierType, 100, optionType, payoffType, today() + 365,
            100, 0.01, 0.02, 0.1)[[1]], error = conditionMessage)
    arguments <- c(barrierType = "doubleBarrierType", optionType = "optionType",
                   payoffType = "payoffType")
    for (a in names(arguments)) {
        for (word in Skarvel:::words(arguments[[a]])) {
            outcome <- do.call(price, stats::setNames(list(tolower(word)), a))
            expect_true(is.numeric(outcome) ||
                        !identical(outcome, Skarvel:::vocabulary(arguments[[a]])$unknown),
                        label = paste(a, word))
        }
        expect_identical(do.call(price, stats::setNames(list("NONESUCH"), a)),
                         Skarvel:::vocabulary(arguments[[a]])$unknown)
    }
})

test_that("the functions that stand for data carry kinds the library reads, and no other", {
    kinds <- Skarvel:::words("dataKind")
    made <- list(Skarvel:::rateFunction(0.02, "r"), zeroRateCurve(c(0.5, 1), c(0.01, 0.02)),
                 asLeverageFunction(1.2),
                 localVolFromGrid(c(0.5, 1), c(90, 110), matrix(0.2, 2, 2)))
    for (f in made) expect_true(attr(f, "skarvelData")$kind %in% kinds)
    expect_error(Skarvel:::withSkarvelData(function(t, s) 0.2, "gridSurfaces"),
                 "unknown data kind: gridSurfaces", fixed = TRUE)
})
