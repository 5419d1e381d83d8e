moduleState <- new.env(parent = emptyenv())

.onLoad <- function(libname, pkgname) {
    moduleState$module <- Rcpp::Module("HestonSLVModule", PACKAGE = pkgname,
                                       mustStart = TRUE)
    for (name in moduleClassNames) guardConstruction(moduleMember(name))
}

moduleClassNames <- c("HestonSLVMCModel", "HestonSLVFDMModel", "HestonLocalVolSurface")

# Rcpp defines each module class as a reference class whose definition holds,
# besides its methods, the C++ class and module that its instances are built
# from (the fields below). Two of Rcpp's ways to build an instance abort R:
# - `new(<module class>)` without arguments never reaches the constructor
#   table: Rcpp makes an instance with no C++ object behind it, whose first
#   method call aborts.
# - Rcpp::Module() run again from another environment defines the classes a
#   second time there, but stores their fields in the first definition that
#   it finds, the package's: the second definition has none, and building one
#   of its instances aborts.
# An S4 initialize method for the class name serves every definition of it,
# however loaded (set here, while the namespace is still open to changes): it
# refuses an empty argument list as the constructor table refuses any other
# it has no constructor for, and gives the definition being instantiated the
# package's fields before Rcpp builds the instance.
guardConstruction <- function(cppClass) {
    className <- cppClass@.Data
    packageFields <- methods::getClass(className)@fieldPrototypes
    methods::setMethod("initialize", className, function(.Object, ...) {
        if (...length() == 0L) {
            stop(structure(class = c("std::range_error", "C++Error", "error", "condition"),
                           list(message = "no valid constructor available for the argument list",
                                call = NULL, cppstack = NULL)))
        }
        fields <- methods::getClass(class(.Object))@fieldPrototypes
        for (field in c(".pointer", ".module", ".CppClassName")) {
            value <- get(field, envir = packageFields)
            if (!identical(fields[[field]], value)) assign(field, value, envir = fields)
        }
        # The method that the class inherits as a reference class, called
        # directly: callNextMethod() would look the class up by its name
        # again, which methods reports once per class while the class has
        # two definitions.
        methods::getMethod("initialize", "envRefClass")(.Object, ...)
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
#' A module object loaded again, as
#' `Rcpp::Module("HestonSLVModule", PACKAGE = "Skarvel")`, has the same
#' classes and functions, which behave the same. Rcpp then defines the
#' classes a second time, in the calling environment; while it does, R's
#' methods package reports for each class that it found more than one class
#' of that name in its cache.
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
    # Arguments with a default are the R function's own, not the module's.
    parameters <- formals(caller)
    required <- vapply(parameters, function(p) identical(p, quote(expr = )), logical(1))
    unname(mget(names(parameters)[required], envir = env))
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

# Calls the native function of a pricer (its pricerTable entry `entry`: a
# module function or a .Call routine) with `arguments`, a complete list in its
# order.
invokePricer <- function(entry, arguments) {
    if (is.null(entry$routine)) {
        return(invokeModuleFunction(entry$module, arguments))
    }
    do.call(.Call, c(list(entry$routine), unname(arguments), list(PACKAGE = "Skarvel")),
            quote = TRUE)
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
