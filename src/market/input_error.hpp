// The library's refusal of an input, with a fixed message: raised in R as
// Rcpp::stop raises its errors (interop/errors.cpp gives it that class).

#ifndef skarvel_market_input_error_hpp
#define skarvel_market_input_error_hpp

#include <stdexcept>
#include <string>

namespace skarvel {

    class InputError : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    [[noreturn]] inline void refuseInput(const std::string& message) {
        throw InputError(message);
    }
}

#endif
