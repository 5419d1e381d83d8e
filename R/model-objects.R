# The model objects as the R constructors return them. A model is an
# environment of class c("<module class>", "calibratedSLVModel",
# "skarvelModel") (a HestonLocalVolSurface without "calibratedSLVModel")
# holding:
#   native   the module's instance
#   inputs   what the model was built from: list(class, and the constructor's
#            arguments by name), or only the class for an instance made
#            directly from the module
#   grid     once calibrated, the calibrated leverage's own grid (see
#            calibratedLeverageGrid()): kept in R so that a model read back
#            from a file prices as the original
#   refusal  the message of a calibration QuantLib (or an input check)
#            refused; such a calibration is never run again
#   bound    the module's leverageFunction method, bound once (of a live
#            instance only)
#   market, description  what its leverage carries (R/leverage-market.R)
#   leverage, leverageStandsFor  its leverage function, kept, and what it
#            stands for: the live instance (and its pointer) or the saved grid
# Its methods are defined here, once: `$` reads the leverage (or the local
# volatility) vectorised and passes any other name to the module's instance.

calibratedModelClasses <- c("HestonSLVFDMModel", "HestonSLVMCModel")
modelClassNames <- c(calibratedModelClasses, "HestonLocalVolSurface")

skarvelModel <- function(native, className, inputs = list()) {
    model <- new.env(parent = emptyenv())
    model[["native"]] <- native
    model[["inputs"]] <- c(list(class = className), inputs)
    if (className %in% calibratedModelClasses) {
        model[["market"]] <- modelMarket(model)
        model[["description"]] <- describeModel(model)
    }
    class(model) <- c(className, if (className %in% calibratedModelClasses) "calibratedSLVModel",
                      "skarvelModel")
    model
}

# The model object of `x`: a model itself, or a module instance made with
# new() wrapped as one (it knows nothing of what it was built from); NULL for
# anything else.
modelOf <- function(x) {
    if (inherits(x, "skarvelModel")) {
        return(x)
    }
    if (isS4(x)) {
        for (name in modelClassNames) {
            if (methods::is(x, paste0("Rcpp_", name))) return(skarvelModel(x, name))
        }
    }
    NULL
}

modelClass <- function(model) model[["inputs"]]$class

# Whether the model knows what it was built from (an R constructor made it).
hasInputs <- function(model) length(model[["inputs"]]) > 1

# An external pointer read back from a file points nowhere: as this one.
nilPointer <- methods::new("externalptr")

isLivePointer <- function(pointer) {
    typeof(pointer) == "externalptr" && !identical(pointer, nilPointer)
}

# The pointer of the model's module instance.
nativePointer <- function(model) {
    get0(".pointer", envir = as.environment(model[["native"]]), inherits = FALSE)
}

# The module instance behind the model, built again from the model's inputs
# if the model was read back from a file (its instance then has no native
# object), or NULL when it cannot be.
liveNative <- function(model) {
    native <- model[["native"]]
    if (isLivePointer(nativePointer(model))) {
        return(native)
    }
    inputs <- model[["inputs"]]
    if (!hasInputs(model) || !is.null(model[["grid"]]) || !is.null(model[["refusal"]])) {
        return(NULL)
    }
    stale <- Filter(function(f) isLivePointerKind(attr(f, "skarvelData")),
                    Filter(is.function, inputs))
    if (length(stale)) {
        stop(sprintf(paste0("%s: read back from a file before it was calibrated, it was built ",
                            "on a HestonLocalVolSurface of its first session, which is gone: ",
                            "build the surface and the model again"), modelClass(model)),
             call. = FALSE)
    }
    arguments <- inputs[setdiff(names(inputs), "class")]
    native <- do.call(methods::new, c(list(moduleMember(modelClass(model))), unname(arguments)),
                      quote = TRUE)
    model[["native"]] <- native
    native
}

# Data that stands for a module instance of its first session.
isLivePointerKind <- function(data) {
    !is.null(data) && identical(data$kind, "hestonLocalVolSurface")
}

#' @export
`$.skarvelModel` <- function(x, name) {
    if (name == "leverageFunction" && inherits(x, "calibratedSLVModel")) {
        return(modelLeverageFunction(x))
    }
    if (name == "localVol" && inherits(x, "HestonLocalVolSurface")) {
        return(surfaceLocalVolFunction(x))
    }
    native <- liveNative(x)
    if (is.null(native)) {
        stop(sprintf("%s: read back from a file, the model has no native object for \"%s\"",
                     modelClass(x), name), call. = FALSE)
    }
    do.call("$", list(native, name))
}

#' @export
`$<-.skarvelModel` <- function(x, name, value) {
    stop(sprintf("a %s cannot be changed: build a new one", modelClass(x)), call. = FALSE)
}

# Calibrates the model unless it is calibrated (`run` FALSE: only looks), and
# raises its refusal as an R error. TRUE once calibrated, FALSE while not
# (only with `run` FALSE). The check of a new calibration runs here, in R,
# after the calibrating call has returned, and warns once.
calibrationOf <- function(model, run = TRUE) {
    if (!is.null(model[["grid"]])) {
        return(TRUE)
    }
    if (!is.null(model[["refusal"]])) {
        stop(calibrationRefusal(model))
    }
    native <- liveNative(model)
    if (is.null(native)) {
        stop(sprintf(paste0("%s: read back from a file, the model made directly from the ",
                            "module cannot be calibrated again: make it again"),
                     modelClass(model)), call. = FALSE)
    }
    outcome <- .Call("Skarvel_calibrateModel", native$.pointer, modelClass(model), run,
                     PACKAGE = "Skarvel")
    if (is.character(outcome)) {
        model[["refusal"]] <- outcome
        stop(calibrationRefusal(model))
    }
    if (!is.null(outcome)) {
        return(FALSE)
    }
    model[["grid"]] <- .Call("Skarvel_calibratedLeverageGrid", native$.pointer,
                             modelClass(model), PACKAGE = "Skarvel")
    if (hasInputs(model)) warnIfUnhealthy(model)
    TRUE
}

# The R error of a refused calibration: what was calibrated, QuantLib's
# message and what to try.
calibrationRefusal <- function(model) {
    name <- modelClass(model)
    method <- if (name == "HestonSLVFDMModel") "Fokker-Planck" else "Monte Carlo"
    refusal <- sub("[.]$", "", model[["refusal"]])
    hint <- if (grepl("outside the curve domain", refusal, fixed = TRUE)) {
        paste0("The local volatility refuses spots that the calibration's grid reaches: give ",
               "one defined for every positive spot (a function of (t, s), or a surface of ",
               "this package), or calibrate over a shorter horizon")
    } else {
        paste0("Check that endDate is after referenceDate, that the local volatility is ",
               "finite and positive wherever the calibration reaches, and the settings ",
               sprintf("(see ?%s, \"When a calibration goes wrong\")", name))
    }
    message <- sprintf(paste0("%s: the %s calibration of the leverage failed: %s. %s. The ",
                              "calibration is not run again: build a new model."),
                       name, method, refusal, hint)
    structure(class = c("skarvelCalibrationError", "error", "condition"),
              list(message = message, call = NULL))
}

# What a calibrated leverage was calibrated with (R/leverage-market.R), NULL
# when unknown (a model made directly from the module).
modelMarket <- function(model) {
    if (!hasInputs(model)) {
        return(NULL)
    }
    inputs <- model[["inputs"]]
    calibrationMarket(inputs$referenceDate, inputs$hestonProcess,
                      sprintf("%s calibrated from %s to %s", inputs$class,
                              format(inputs$referenceDate),
                              format(inputs$endDate)))
}

# The model's leverage L(t, s), vectorised in t and s. It calibrates on its
# first call (once, with the check) and raises a refused calibration as an R
# error. It stands for the model's native leverage, which the pricers read
# with no R call once the model is calibrated: a live model's by its pointer,
# a model read back from a file by its saved grid.
modelLeverageFunction <- function(model) {
    pointer <- nativePointer(model)
    # What the function stands for; the function is kept for the next
    # `model$leverageFunction`, while it stands for the same (an instance
    # built again after a model was read back from a file has a new pointer).
    standsFor <- if (isLivePointer(pointer)) "instance" else
        if (!is.null(model[["grid"]])) "grid" else "inputs"
    if (identical(model[["leverageStandsFor"]], list(standsFor, pointer))) {
        return(model[["leverage"]])
    }
    # The reader is found once per function; read back from a file, a reader
    # of this session's instance (its pointer then nil) is found again.
    reader <- NULL
    readerPointer <- NULL
    leverage <- function(t, s) {
        if (is.null(reader) || identical(readerPointer, nilPointer)) {
            reader <<- leverageReader(model)
            readerPointer <<- if (isLivePointer(nativePointer(model))) nativePointer(model)
        }
        pairwise(reader, t, s)
    }
    leverage <- switch(standsFor,
                       instance = withSkarvelData(leverage, "calibratedModel", model = pointer),
                       grid = do.call(withSkarvelData,
                                      c(list(leverage, "savedLeverage"), model[["grid"]])),
                       inputs = leverage)
    leverage <- structure(leverage, skarvelMarket = model[["market"]],
                          skarvelModel = model[["description"]],
                          class = c("modelLeverage", "function"))
    if (standsFor != "inputs") {
        model[["leverage"]] <- leverage
        model[["leverageStandsFor"]] <- list(standsFor, pointer)
    }
    leverage
}

# A reader of the model's leverage at pairs of (t, s) of one length,
# calibrating first. The module's method is bound once ("bound"): a method
# looked up on the instance costs several times its call.
leverageReader <- function(model) {
    calibrationOf(model)
    if (isLivePointer(nativePointer(model))) {
        bound <- model[["bound"]]
        if (is.null(bound)) {
            bound <- elementwise(model[["native"]]$leverageFunction)
            model[["bound"]] <- bound
        }
        return(bound)
    }
    savedLeverageReader(model[["grid"]])
}

# The reader of a calibrated leverage's saved grid at pairs of (t, s) of one
# length.
savedLeverageReader <- function(grid) {
    data <- c(list(kind = "savedLeverage"), grid)
    rm(grid)
    function(t, s) .Call("Skarvel_savedLeverageValues", data, t, s, PACKAGE = "Skarvel")
}

# The leverage L(t, s) of a saved grid, which the pricers read natively; its
# environment holds the grid only, so that it travels light.
savedLeverageFunction <- function(grid) {
    reader <- savedLeverageReader(grid)
    rm(grid)
    structure(function(t, s) pairwise(reader, t, s), skarvelData = environment(reader)$data)
}

# The calibrated leverage of `x` (a calibrated model, its leverage function
# or its bound module method) as plain data that other R processes read: the
# model's own calibrated grid, which the pricers read natively as they read
# the model, to the same numbers. It calibrates first. NULL when `x` stands
# for no calibrated model.
portableModelLeverage <- function(x) {
    model <- modelOf(x)
    if (is.null(model) && is.function(x)) {
        owner <- environment(x)
        model <- modelOf(get0("model", envir = owner, inherits = FALSE))
        if (is.null(model)) model <- modelOf(get0(".self", envir = owner, inherits = FALSE))
    }
    if (!inherits(model, "calibratedSLVModel")) {
        return(NULL)
    }
    calibrationOf(model)
    structure(savedLeverageFunction(model[["grid"]]), skarvelMarket = model[["market"]],
              skarvelModel = model[["description"]])
}

# The surface's local volatility, vectorised; the models read it natively.
surfaceLocalVolFunction <- function(surface) {
    native <- liveNative(surface)
    if (is.null(native)) {
        stop("HestonLocalVolSurface: read back from a file, its table is gone: build it again",
             call. = FALSE)
    }
    method <- elementwise(native$localVol)
    withSkarvelData(function(t, s) pairwise(method, t, s), "hestonLocalVolSurface",
                    model = native$.pointer)
}

# A module method of two numbers applied to pairs of double vectors.
elementwise <- function(method) {
    function(t, s) {
        if (length(t) == 1) {
            return(method(t, s))
        }
        vapply(seq_along(t), function(i) method(t[i], s[i]), numeric(1))
    }
}

# f(t, s) for a function `f` of two double vectors of one length, at the
# pairs of `t` and `s`: numbers, each of length 1 or of one common length.
pairwise <- function(f, t, s) {
    if (is.double(t) && is.double(s) && length(t) == 1 && length(s) == 1) {
        return(f(t, s))
    }
    for (axis in list(list("t", t), list("s", s))) {
        if (!is.numeric(axis[[2]]) && !(is.logical(axis[[2]]) && all(is.na(axis[[2]])))) {
            stop(sprintf("%s must be numbers, not %s", axis[[1]], valueText(axis[[2]])),
                 call. = FALSE)
        }
    }
    sizes <- c(length(t), length(s))
    n <- max(sizes)
    if (min(sizes) == 0) {
        return(numeric(0))
    }
    if (any(sizes != 1 & sizes != n)) {
        stop(sprintf("t and s must each have length 1 or one common length (got %d and %d)",
                     length(t), length(s)), call. = FALSE)
    }
    if (n > .Machine$integer.max) {
        stop(sprintf("t and s have %s elements: at most %d are read at once", format(n),
                     .Machine$integer.max), call. = FALSE)
    }
    f(rep_len(as.double(t), n), rep_len(as.double(s), n))
}

#' @export
print.modelLeverage <- function(x, ...) {
    cat(sprintf("Leverage L(t, s) of the %s, a function of (t, s)\n", attr(x, "skarvelModel")))
    market <- attr(x, "skarvelMarket")
    if (!is.null(market)) {
        cat(sprintf("  %s\n", describeMarket(market)))
    }
    invisible(x)
}

describeModel <- function(model) {
    inputs <- model[["inputs"]]
    if (!hasInputs(model)) {
        return(sprintf("%s made directly from the module", inputs$class))
    }
    sprintf("%s calibrated by %s, %s to %s", inputs$class,
            if (inputs$class == "HestonSLVFDMModel") "Fokker-Planck" else "Monte Carlo",
            format(inputs$referenceDate), format(inputs$endDate))
}
