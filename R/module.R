moduleState <- new.env(parent = emptyenv())

.onLoad <- function(libname, pkgname) {
    moduleState$module <- Rcpp::Module("HestonSLVModule", PACKAGE = pkgname,
                                       mustStart = TRUE)
    for (name in moduleClassNames) refuseEmptyConstruction(moduleMember(name))
    setModelShowMethods(topenv())
}

moduleClassNames <- c("HestonSLVMCModel", "HestonSLVFDMModel", "HestonLocalVolSurface")

# Rcpp makes `new(<module class>)` without arguments an instance with no C++
# object behind it, whose first method call aborts R; it never reaches the
# constructor table. Here, while the namespace is still open to changes, the
# class's initializer refuses that call as the constructor table refuses any
# other argument list it has no constructor for.
refuseEmptyConstruction <- function(cppClass) {
    # bound in each instance, whose environment the method runs in
    .self <- .refClassDef <- NULL
    cppClass@generator$methods(initialize = function(...) {
        if (nargs() == 0) {
            stop(structure(class = c("std::range_error", "C++Error", "error", "condition"),
                           list(message = "no valid constructor available for the argument list",
                                call = NULL, cppstack = NULL)))
        }
        Rcpp::cpp_object_initializer(.self, .refClassDef, ...)
    })
}

#' The package's Rcpp module
#'
#' Returns the module `HestonSLVModule` that the package's compiled library
#' provides. Printing it lists its classes and functions.
#'
#' The module's functions, taken from this object directly
#' (`skarvelModule()$hestonSLVOptionPricer_`), are Rcpp's own. They have the
#' formal arguments of the package's R functions of the same names, so they
#' take their arguments by position or by name, and R refuses a call that
#' leaves one out or adds one. The package's R functions name every missing
#' argument at once.
#'
#' Its classes (`skarvelModule()$HestonSLVMCModel`, `$HestonSLVFDMModel`,
#' `$HestonLocalVolSurface`) can be instantiated with [methods::new()] and
#' their constructor's arguments, as the R functions of the same names do.
#' Any other argument list, `new()` with no arguments included, is refused
#' with the error "no valid constructor available for the argument list".
#' An instance cannot be saved and restored with the workspace: its methods
#' then fail with "NULL value passed as symbol address".
#'
#' @return An object of class `Module`.
#' @export
#' @examples
#' skarvelModule()
skarvelModule <- function() {
    moduleState$module
}

# The arguments of the R function `caller`, whose frame is `env`, in order
# and unnamed, once every one has been supplied: the module's constructors
# refuse any other count without naming what is missing, and its functions
# name only the first missing argument.
suppliedArguments <- function(name, caller, env) {
    stopIfMissing(name, caller, env)
    unname(mget(names(formals(caller)), envir = env))
}

# An R error naming the arguments without default that the call of `caller`
# (frame `env`) left out, if any.
stopIfMissing <- function(name, caller, env) {
    absent <- missingArguments(caller, env)
    if (length(absent)) {
        stop(sprintf("%s() takes %d arguments; missing: %s", name,
                     length(formals(caller)), paste(absent, collapse = ", ")),
             call. = FALSE)
    }
}

# The arguments of the R function `caller` that its call (frame `env`) left
# out and that have no default.
missingArguments <- function(caller, env) {
    parameters <- formals(caller)
    absent <- vapply(names(parameters), function(a)
        identical(parameters[[a]], quote(expr = )) && eval(call("missing", as.name(a)), env),
        logical(1))
    names(parameters)[absent]
}

# The module's function or class `name`.
moduleMember <- function(name) {
    do.call("$", list(moduleState$module, name))
}

# Calls the module function `name` with `arguments`, a complete list in the
# function's order (its names are dropped: the module takes positions only).
invokeModuleFunction <- function(name, arguments) {
    do.call(moduleMember(name), unname(arguments), quote = TRUE)
}

# Calls the module function `name` with the arguments of `caller`.
callModuleFunction <- function(name, caller, env) {
    invokeModuleFunction(name, suppliedArguments(name, caller, env))
}

# A new instance of the module class `name`, built from the arguments of
# `caller`.
newModuleObject <- function(name, caller, env) {
    do.call(methods::new, c(list(moduleMember(name)), suppliedArguments(name, caller, env)),
            quote = TRUE)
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
