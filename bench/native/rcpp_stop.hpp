// Included first in the package sources that the native baseline compiles
// as they are: their one call into R, the error for a word that names
// nothing, becomes a C++ exception.

#ifndef skarvel_bench_rcpp_stop_hpp
#define skarvel_bench_rcpp_stop_hpp

#include <stdexcept>
#include <string>

namespace Rcpp {
    [[noreturn]] inline void stop(const std::string& message) {
        throw std::runtime_error(message);
    }
}

#endif
