// Exceptions of the library's own, and the R condition an entry point raises
// for any exception that reaches it.

#ifndef skarvel_interop_errors_hpp
#define skarvel_interop_errors_hpp

#include <string>

namespace skarvel {

    //! An exception that names the R condition class it stands for.
    class RClassedError {
      public:
        virtual ~RClassedError() = default;
        virtual const char* rClass() const noexcept = 0;
    };

    //! An R error raised inside an R callback; the message is R's, unchanged.
    class EvalError : public Rcpp::eval_error, public RClassedError {
      public:
        explicit EvalError(std::string message)
        : Rcpp::eval_error(message), message_(std::move(message)) {}
        const char* what() const noexcept override { return message_.c_str(); }
        const char* rClass() const noexcept override { return "Rcpp::eval_error"; }

      private:
        std::string message_;
    };

    //! A failure of S4 access ("not an S4 object", "no such slot").
    class S4AccessError : public std::exception, public RClassedError {
      public:
        S4AccessError(const char* rClass, const char* message)
        : rClass_(rClass), message_(message) {}
        const char* what() const noexcept override { return message_; }
        const char* rClass() const noexcept override { return rClass_; }

      private:
        const char* rClass_;
        const char* message_;
    };

    //! The value bound to `name` in R's base namespace, R NULL if unbound:
    //! base's own functions, which no definition of the caller's masks.
    SEXP baseBinding(const char* name);

    [[noreturn]] inline void notS4() {
        throw S4AccessError("Rcpp::not_s4", "not an S4 object");
    }
    [[noreturn]] inline void noSuchSlot() {
        throw S4AccessError("Rcpp::no_such_slot", "no such slot");
    }
}

#endif
