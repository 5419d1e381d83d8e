# The words of the library (option, barrier, payoff and touch words, schemes,
# Fokker-Planck and Andreasen-Huge settings, the kinds of data it reads
# natively), read from its C++ tables at first use and kept for the session:
# R's checks take the words, their order and the error for any other word
# from the tables the library matches them with.
vocabularyCache <- new.env(parent = emptyenv())

# list(words, unknown) of the vocabulary `name` ("optionType", "fdmScheme",
# ...).
vocabulary <- function(name) {
    if (is.null(vocabularyCache$tables)) {
        vocabularyCache$tables <- .Call("Skarvel_vocabularies", PACKAGE = "Skarvel")
    }
    table <- vocabularyCache$tables[[name]]
    if (is.null(table)) stop("the library has no vocabulary ", name)
    table
}

words <- function(name) vocabulary(name)$words
