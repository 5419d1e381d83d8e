// The words of the library, handed to R so that its checks read them from
// the tables the library matches them with.

#ifndef skarvel_module_vocabulary_routine_hpp
#define skarvel_module_vocabulary_routine_hpp

#include <Rinternals.h>

extern "C" {
    //! A named list of list(words, unknown): the words of each vocabulary
    //! in the order they are matched, and the error for any other word.
    SEXP Skarvel_vocabularies();
}

#endif
