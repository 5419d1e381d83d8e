# Conversions of R values to the module's argument types, each exercised
# through a module function's argument of that type: a value is converted right when the
# pricing with it equals the pricing with its expected converted value.

doubleBarrierPrice <- function(strike = 100, optionType = "CALL",
                               maturityDate = today() + 365) {
    skarvelModule()$bsDoubleNoTouchBarrierPricer(today(), 50, 150, 0, "KNOCKOUT", strike,
                                                 optionType, "PLAINVANILLA", maturityDate,
                                                 100, 0, 0.025, 0.075)
}

# A one-month vanilla on a tiny grid (about 20 ms); `expired` prices at
# maturity today, which QuantLib values at 0 without running the engine.
vanillaPrice <- function(tGrid = 10, leverageFct = unitLeverage,
                         process = hestonProcess(), expired = FALSE) {
    maturity <- if (expired) today() else today() + 30
    hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", maturity, process,
                           leverageFct, tGrid, 20, 10, 0, "Douglas")
}

probes <- list(
    double   = function(v) doubleBarrierPrice(strike = v),
    count    = function(v) vanillaPrice(tGrid = v),
    string   = function(v) doubleBarrierPrice(optionType = v),
    date     = function(v) doubleBarrierPrice(maturityDate = v),
    # Leverage is never called for an expired option: this tests conversion only.
    function_ = function(v) vanillaPrice(leverageFct = v, expired = TRUE),
    S4       = function(v) vanillaPrice(process = v)
)

setClass("TaggedHestonProcess", contains = "HestonProcess", slots = c(tag = "character"))

countMessage <- "expecting a count: a whole number from 0 to 4294967295"
dateMessage <- "Date's serial number ("
d <- today()
cases <- list(
    # target, value, expected converted value, or first class and message
    list("double", 100L, 100),
    list("double", TRUE, 1),
    list("double", 100 + 0i, 100),
    list("double", as.raw(100), 100),
    list("double", "100", class = "Rcpp::not_compatible", message = "not compatible with requested type"),
    list("double", c(100, 101), class = "Rcpp::not_compatible", message = "expecting a single value"),
    list("double", numeric(0), class = "Rcpp::not_compatible", message = "expecting a single value"),
    list("double", list(100), class = "Rcpp::not_compatible", message = "not compatible with requested type"),
    list("count", 10L, 10),
    list("count", 10.9, 10),
    list("count", -1, class = "Rcpp::not_compatible", message = countMessage),
    list("count", NA, class = "Rcpp::not_compatible", message = countMessage),
    list("count", NA_integer_, class = "Rcpp::not_compatible", message = countMessage),
    list("count", NaN, class = "Rcpp::not_compatible", message = countMessage),
    list("count", Inf, class = "Rcpp::not_compatible", message = countMessage),
    list("count", 5e9, class = "Rcpp::not_compatible", message = countMessage),
    list("count", "10", class = "Rcpp::not_compatible", message = "not compatible with requested type"),
    list("count", c(10, 10), class = "Rcpp::not_compatible", message = "expecting a single value"),
    list("string", "put", "PUT"),
    list("string", factor("CALL"), class = "Rcpp::not_compatible", message = "expecting a string"),
    list("string", 1, class = "Rcpp::not_compatible", message = "expecting a string"),
    list("string", c("CALL", "PUT"), class = "Rcpp::not_compatible", message = "expecting a single value"),
    list("string", character(0), class = "Rcpp::not_compatible", message = "expecting a single value"),
    list("date", as.numeric(d + 365), d + 365),
    list("date", as.integer(d + 365), d + 365),
    list("date", as.numeric(d + 365) + 0.7, d + 365),
    list("date", 84005, .Date(84005)),
    list("date", -25202, .Date(-25202)),
    list("date", 84006, class = "QuantLib::Error", message = dateMessage),
    list("date", -25203, class = "QuantLib::Error", message = dateMessage),
    list("date", as.Date(NA), class = "QuantLib::Error", message = dateMessage),
    list("date", Inf, class = "QuantLib::Error", message = dateMessage),
    list("date", format(d + 365), class = "Rcpp::not_compatible", message = "not compatible with requested type"),
    list("date", c(d, d + 1), class = "Rcpp::not_compatible", message = "expecting a single value"),
    list("date", d[0], class = "Rcpp::not_compatible", message = "expecting a single value"),
    list("function_", exp, unitLeverage),
    list("function_", function(t, s) 2, unitLeverage),
    list("function_", list(unitLeverage), class = "Rcpp::not_compatible", message = "cannot convert to function"),
    list("function_", 1, class = "Rcpp::not_compatible", message = "cannot convert to function"),
    list("S4", new("TaggedHestonProcess", hestonProcess(), tag = "desk"), hestonProcess()),
    list("S4", list(spot = 100), class = "Rcpp::not_s4", message = "not an S4 object"),
    list("S4", 1, class = "Rcpp::not_s4", message = "not an S4 object")
)

test_that("R values convert to the argument types, or fail with the conversion's message", {
    for (case in cases) {
        probe <- probes[[case[[1]]]]
        label <- paste(case[[1]], deparse(case[[2]])[1])
        if (is.null(case$class)) {
            expect_identical(probe(case[[2]]), probe(case[[3]]), info = label)
        } else {
            expect_condition_of(conditionOf(probe(case[[2]])), case$class, case$message,
                                prefix = case$class == "QuantLib::Error", info = label)
        }
    }
})

test_that("a pricer's result is a named list of numeric scalars", {
    result <- vanillaPrice(expired = TRUE)
    expect_identical(names(result), c("value", "delta", "gamma", "theta", "impliedVol"))
    expect_true(all(vapply(result, function(x) is.double(x) && length(x) == 1, logical(1))))
})

test_that("R's coercion warnings reach the caller, and as errors under warn = 2", {
    expect_warning(value <- doubleBarrierPrice(strike = 100 + 1i)$value,
                   "imaginary parts discarded")
    expect_identical(value, doubleBarrierPrice(strike = 100)$value)
    previous <- options(warn = 2)
    e <- conditionOf(doubleBarrierPrice(strike = 100 + 1i))
    options(previous)
    expect_match(conditionMessage(e), "imaginary parts discarded")
    expect_identical(doubleBarrierPrice(strike = 100)$value, value)
})

test_that("a vector too long for R's Rf_length is a value of the wrong length, wherever it comes", {
    # 1:2^31 is a compact sequence and as.character() of it a deferred one:
    # cheap to make, too long to count in an int
    long <- 1:2^31
    price <- function(process = hestonProcess(), leverage = unitLeverage, xGrid = 5)
        hestonSLVOptionPricer_(today(), 100, "CALL", "EUROPEAN", today() + 30, process,
                               leverage, 5, xGrid, 3, 0, "Douglas")
    calls <- 0
    cases <- list(
        "rate function" = function() price(hestonProcess(r = function(t) {
            calls <<- calls + 1
            if (calls == 3) long else 0.01
        })),
        "leverage function" = function() price(leverage = function(t, s) long),
        "slot spot" = function() price(hestonProcess(spot = long)),
        "argument xGrid" = function() price(xGrid = long),
        "string argument" = function() hestonSLVOptionPricer_(today(), 100, as.character(long),
                                                               "EUROPEAN", today() + 30,
                                                               hestonProcess(), unitLeverage,
                                                               5, 5, 3, 0, "Douglas"))
    for (name in names(cases)) {
        error <- conditionOf(cases[[name]]())
        expect_identical(class(error), c("Rcpp::not_compatible", "C++Error", "error", "condition"),
                         label = name)
        expect_identical(conditionMessage(error), "expecting a single value", label = name)
    }
    expect_identical(price(), price(hestonProcess(r = function(t) 0)))
    params <- fdmParams(21, 11)
    slot(params, "xGrid") <- long
    expect_identical(conditionMessage(conditionOf(
        HestonSLVFDMModel(today(), today() + 30, function(t, s) 0.2, fellerProcess(), params))),
        "expecting a single value")
})
