// Included first in every translation unit of the library (see Makevars), so
// that all of them agree on two things Rcpp lets a package decide: how an
// exception leaving an entry point becomes an R condition, and how R values
// are converted to the native types of the module's interface.

#ifndef skarvel_interop_config_hpp
#define skarvel_interop_config_hpp

#include "market/interruption.hpp"
#include <exception>

struct SEXPREC;
typedef SEXPREC* SEXP;

namespace skarvel {
    //! The R error condition for an exception that reached an entry point.
    SEXP conditionFromException(const std::exception& e);
    //! base::stop, never a masking definition of the caller's.
    SEXP baseStop();
}

// Rcpp's entry-point handler, with every std::exception turned into a
// condition by the library's own builder: it keeps messages undecorated,
// carries the R class of the library's exception types and records no C++
// stack trace. A native computation the user interrupted ends as R's
// interrupt, as an interrupt during an R callback does. Rcpp expands this
// macro inside the module templates that are instantiated in our
// translation units, hence the forced include.
#define VOID_END_RCPP                                                          \
    }                                                                          \
    catch (Rcpp::internal::InterruptedException&) {                            \
        rcpp_output_type = 1;                                                  \
    }                                                                          \
    catch (::skarvel::Interruption&) {                                         \
        rcpp_output_type = 1;                                                  \
    }                                                                          \
    catch (Rcpp::LongjumpException & longjump) {                               \
        rcpp_output_type = 3;                                                  \
        rcpp_output_condition = longjump.token;                                \
    }                                                                          \
    catch (std::exception & error) {                                           \
        rcpp_output_type = 2;                                                  \
        rcpp_output_condition =                                                \
            PROTECT(::skarvel::conditionFromException(error));                 \
        ++nprot;                                                               \
    }                                                                          \
    catch (...) {                                                              \
        rcpp_output_type = 2;                                                  \
        rcpp_output_condition =                                                \
            PROTECT(string_to_try_error("c++ exception (unknown reason)"));    \
        ++nprot;                                                               \
    }                                                                          \
    (void)stop_sym;                                                            \
    if (rcpp_output_type == 1) {                                               \
        Rf_onintr();                                                           \
    }                                                                          \
    if (rcpp_output_type == 2) {                                               \
        SEXP stop_call = PROTECT(                                              \
            Rf_lang2(::skarvel::baseStop(), rcpp_output_condition));           \
        ++nprot;                                                               \
        Rf_eval(stop_call, R_GlobalEnv);                                       \
    }                                                                          \
    if (rcpp_output_type == 3) {                                               \
        Rcpp::internal::resumeJump(rcpp_output_condition);                     \
    }                                                                          \
    UNPROTECT(nprot);

#include <RcppCommon.h>
#include "market/shared_ptr.hpp"
#include <ql/time/date.hpp>
#include <string>

// The conversions of R values at the module's boundary, with the library's
// own messages (interop/conversions.cpp).
namespace Rcpp {
    template <template <class> class StoragePolicy> class Function_Impl;
    template <template <class> class StoragePolicy> class S4_Impl;

    template <> double as(SEXP x);
    template <> unsigned int as(SEXP x);
    template <> bool as(SEXP x);
    template <> std::string as(SEXP x);
    template <> QuantLib::Date as(SEXP x);
    template <> Function_Impl<PreserveStorage> as(SEXP x);
    template <> S4_Impl<PreserveStorage> as(SEXP x);
}

#include <Rcpp.h>

#endif
