// Conversions of R values to the native types of the module's interface.
// Rcpp::as<T> is specialised for each of these types (interop/config.hpp), so
// the module runtime, the S4 slot readers and the callbacks all share them.

#ifndef skarvel_interop_conversions_hpp
#define skarvel_interop_conversions_hpp

#include "interop/errors.hpp"
#include <string>

namespace skarvel {

    //! R's day count of 1970-01-01 as a QuantLib serial number.
    constexpr long rEpochSerial = 25569;

    //! The QuantLib serial number of R's day count `days` (truncated toward
    //! zero), or 0, outside QuantLib's range like any other bad serial, for a
    //! count that names no date (NaN, infinite, huge). Whether the serial is
    //! in QuantLib's range is for the caller to check, or for QuantLib's Date
    //! to refuse with its own message.
    long serialFromRDays(double days);

    //! The single element of an R value of length 1 as a double.
    double scalarAsDouble(SEXP x);

    //! The text of the first element of a character vector.
    std::string firstString(SEXP x);

    //! The value of the object's slot `name`, R_UnboundValue if it has none.
    SEXP slotValue(const Rcpp::S4& object, const char* name);

    //! Whether the S4 object's class is `className` or extends it; never throws.
    bool isOfClass(const Rcpp::S4& object, const char* className);

    //! A slot's value converted to T; "no such slot" if it has none.
    template <class T>
    T readSlot(const Rcpp::S4& object, const char* name) {
        SEXP value = slotValue(object, name);
        if (value == R_UnboundValue)
            noSuchSlot();
        return Rcpp::as<T>(value);
    }

    //! A slot's value converted to T, or `absent` if the object has no such
    //! slot (an object of a class defined before the slot was added).
    template <class T>
    T readOptionalSlot(const Rcpp::S4& object, const char* name, T absent) {
        SEXP value = slotValue(object, name);
        if (value == R_UnboundValue)
            return absent;
        return Rcpp::as<T>(value);
    }
}

#endif
