# The module's option words are matched after upper-casing, exactly
# otherwise: no blanks, separators, prefixes or abbreviations. (The named
# functions also forgive surrounding blanks: see test-slips.R.)

# What a pricing gives: its result, or its error message.
outcome <- function(expr) tryCatch(expr, error = conditionMessage)

blackScholesWith <- function(...) {
    terms <- modifyList(list(barrierType = "KNOCKOUT", optionType = "CALL",
                             payoffType = "PLAINVANILLA"), list(...))
    outcome(skarvelModule()$bsDoubleNoTouchBarrierPricer(today(), 50, 150, 0, terms$barrierType, 100,
                                         terms$optionType, terms$payoffType, today() + 365,
                                         100, 0.01, 0.02, 0.1))
}

# Expired, so nothing is priced: this shows which words are accepted.
vanillaWith <- function(...) {
    terms <- modifyList(list(optionType = "CALL", exerciseType = "EUROPEAN"), list(...))
    outcome(hestonSLVOptionPricer_(today(), 100, terms$optionType, terms$exerciseType, today(),
                                   hestonProcess(), unitLeverage, 10, 20, 10, 0, "Douglas"))
}

vocabularies <- list(
    optionType = list(unknown = "unknown option type",
                      pricers = list(blackScholesWith, vanillaWith)),
    exerciseType = list(unknown = "unknown exercise type", pricers = list(vanillaWith)),
    payoffType = list(unknown = "unknown payoff type", pricers = list(blackScholesWith)),
    barrierType = list(unknown = "unknown barrier type", pricers = list(blackScholesWith))
)

words <- read.csv(text = "
vocabulary,word,means
optionType,call,CALL
optionType,Put,PUT
optionType,pUt,PUT
optionType,PUT ,
optionType, CALL,
optionType,CALLS,
optionType,C,
optionType,,
exerciseType,european,EUROPEAN
exerciseType,American,AMERICAN
exerciseType,EURO,
exerciseType,AMERICAN ,
exerciseType,,
payoffType,plainvanilla,PLAINVANILLA
payoffType,CashOrNothing,CASHORNOTHING
payoffType,assetOrNothing,ASSETORNOTHING
payoffType,CASH-OR-NOTHING,
payoffType,CASH_OR_NOTHING,
payoffType,PLAIN VANILLA,
payoffType,,
barrierType,knockout,KNOCKOUT
barrierType,KnockIn,KNOCKIN
barrierType,kiko,KIKO
barrierType,Koki,KOKI
barrierType,KNOCK-IN,
barrierType,KNOCK_IN,
barrierType,KNOCK IN,
barrierType,KNOCK,
barrierType,DOWNOUT,
barrierType,,
", colClasses = "character", strip.white = FALSE, na.strings = character(0))

test_that("words are matched after upper-casing and nothing else", {
    for (i in seq_len(nrow(words))) {
        vocabulary <- vocabularies[[words$vocabulary[i]]]
        for (pricer in vocabulary$pricers) {
            given <- do.call(pricer, setNames(list(words$word[i]), words$vocabulary[i]))
            label <- sprintf("%s '%s'", words$vocabulary[i], words$word[i])
            if (nzchar(words$means[i])) {
                expected <- do.call(pricer, setNames(list(words$means[i]), words$vocabulary[i]))
                expect_identical(given, expected, info = label)
                expect_false(identical(given, vocabulary$unknown), info = label)
            } else {
                expect_identical(given, vocabulary$unknown, info = label)
            }
        }
    }
})

test_that("CALL and PUT mean different options", {
    expect_gt(blackScholesWith(optionType = "call")$value,
              blackScholesWith(optionType = "put")$value)
})
