# Pricing of one option or of a table of options with one module function.
#
# A pricer with named arguments and defaults calls
#     priceOptions("<module function>", sys.function(), environment(), <vectorised>)
# where its formals are the module function's arguments in the module's order.
# Every argument is evaluated (missing ones without default are an R error
# naming them), a leverage argument is turned into a function of (t, s) once,
# and the arguments named in `vectorised` may hold several values: they are
# recycled to a common length n, each of them of length 1 or n. With n = 1 the
# module's named list is returned as it stands; otherwise a data frame with one
# row per option, the vectorised inputs first, then the module's results.
priceOptions <- function(name, caller, env, vectorised) {
    stopIfMissing(sub("_$", "", name), caller, env)
    arguments <- lapply(stats::setNames(nm = names(formals(caller))),
                        function(a) eval(as.name(a), env))
    if ("leverageFct" %in% names(arguments)) {
        arguments$leverageFct <- asLeverageFunction(arguments$leverageFct)
    }
    sizes <- lengths(arguments[vectorised])
    n <- max(sizes)
    if (any(sizes == 0) || any(sizes != 1 & sizes != n)) {
        stop(sprintf("%s, %s: each must have length 1 or the same length (got %s)",
                     name, paste(vectorised, collapse = ", "),
                     paste(sizes, collapse = ", ")), call. = FALSE)
    }
    if (n == 1) {
        return(invokeModuleFunction(name, arguments))
    }
    inputs <- lapply(arguments[vectorised], rep, length.out = n)
    results <- lapply(seq_len(n), function(i) {
        arguments[vectorised] <- lapply(inputs, `[`, i)
        invokeModuleFunction(name, arguments)
    })
    columns <- lapply(stats::setNames(nm = names(results[[1]])), function(entry)
        vapply(results, function(r) r[[entry]], numeric(1)))
    data.frame(inputs, columns, stringsAsFactors = FALSE)
}
