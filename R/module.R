moduleState <- new.env(parent = emptyenv())

.onLoad <- function(libname, pkgname) {
    moduleState$module <- Rcpp::Module("HestonSLVModule", PACKAGE = pkgname,
                                       mustStart = TRUE)
}

#' The package's Rcpp module
#'
#' Returns the module `HestonSLVModule` that the package's compiled library
#' provides. Printing it lists its classes and functions.
#'
#' The module's functions, taken from this object directly
#' (`skarvelModule()$hestonSLVOptionPricer_`), are Rcpp's own: they take their
#' arguments by position and cannot count them, so a call with too few
#' arguments crashes R. Use the package's R functions of the same names, which
#' check their arguments first.
#'
#' @return An object of class `Module`.
#' @export
#' @examples
#' skarvelModule()
skarvelModule <- function() {
    moduleState$module
}

# The arguments of the R function `caller`, whose frame is `env`, in order
# and unnamed. The module's own functions and constructors cannot count their
# arguments (too few crash R), so every one must have been supplied.
suppliedArguments <- function(name, caller, env) {
    arguments <- names(formals(caller))
    supplied <- vapply(arguments, function(a) !eval(call("missing", as.name(a)), env),
                       logical(1))
    if (!all(supplied)) {
        stop(sprintf("%s() takes %d arguments; missing: %s", name,
                     length(arguments),
                     paste(arguments[!supplied], collapse = ", ")),
             call. = FALSE)
    }
    unname(mget(arguments, envir = env))
}

# Calls the module function `name` with the arguments of `caller`.
callModuleFunction <- function(name, caller, env) {
    do.call(do.call("$", list(moduleState$module, name)),
            suppliedArguments(name, caller, env))
}

# A new instance of the module class `name`, built from the arguments of
# `caller`.
newModuleObject <- function(name, caller, env) {
    do.call(methods::new, c(list(do.call("$", list(moduleState$module, name))),
                            suppliedArguments(name, caller, env)))
}

#' QuantLib's version
#'
#' @return The version string of the QuantLib release the package is built
#'   against, such as `"1.29"`.
#' @export
#' @examples
#' quantLibVersion()
quantLibVersion <- function() {
    .Call("Skarvel_getQuantLibVersion", PACKAGE = "Skarvel")
}
