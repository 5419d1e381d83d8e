/*
 * Turns R values into the C++ arguments of the module's functions through specialisations of
 * Rcpp's as<>. Numbers, counts and dates pass through scalarAsDouble, and it and the flag
 * conversion share coercedScalar, which checks length and type before R coerces anything. Values
 * that do not fit are refused with an exception. Separately, isOfClass tells whether an S4 object
 * is of a class or inherits from it.
 */
#include "module/conversions.hpp"
#include <cmath>
#include <limits>

namespace skarvel {

    namespace {

        [[noreturn]] void notCompatible(const char* message) {
            throw Rcpp::not_compatible(message);
        }

        // Strings and lists are left out, so "1" is refused instead of being parsed as a number.
        bool isCoercibleScalarType(int type) {
            switch (type) {
              case LGLSXP: case INTSXP: case REALSXP: case CPLXSXP: case RAWSXP:
                return true;
              default:
                return false;
            }
        }

        // Carries both arguments through the single void pointer that an unwind-protected callback
        // receives.
        struct Coercion {
            SEXP x;
            SEXPTYPE target;
        };

        SEXP coerce(void* data) {
            const auto* c = static_cast<Coercion*>(data);
            return Rf_coerceVector(c->x, c->target);
        }

        // R's coercion, unwind-protected: a coercion warning turned into an
        // error (options(warn = 2)) must not jump over C++ frames.
        SEXP coercedScalar(SEXP x, SEXPTYPE target) {
            // Callers read element 0 without a check of their own, so NULL and empty vectors must
            // stop here.
            if (Rf_length(x) != 1)
                notCompatible("expecting a single value");
            // No allocation in this case, but the other path returns a fresh unprotected vector,
            // so callers shield the result either way.
            if (TYPEOF(x) == target)
                return x;
            if (!isCoercibleScalarType(TYPEOF(x)))
                notCompatible("not compatible with requested type");
            Coercion c{x, target};
            return Rcpp::unwindProtect(&coerce, &c);
        }

        bool isFunction(SEXP x) {
            return TYPEOF(x) == CLOSXP || TYPEOF(x) == BUILTINSXP
                || TYPEOF(x) == SPECIALSXP;
        }

        struct ClassDefLookup {
            SEXP className;
        };

        SEXP lookUpClassDef(void* data) {
            return R_getClassDef(CHAR(static_cast<ClassDefLookup*>(data)->className));
        }
    }

    // An NA of any accepted type arrives as a NaN, not as an error; callers that cannot use one
    // must test for it.
    double scalarAsDouble(SEXP x) {
        Rcpp::Shield<SEXP> value(coercedScalar(x, REALSXP));
        return REAL(value)[0];
    }

    // For an object of class B that extends A, asked about "A": the first comparison sees "B" and
    // fails, then the superclass names in B's definition contain "A" and the answer is true.
    bool isOfClass(const Rcpp::S4& object, const char* className) {
        SEXP classes = Rf_getAttrib(object, R_ClassSymbol);
        if (TYPEOF(classes) != STRSXP || Rf_length(classes) < 1)
            return false;
        SEXP first = STRING_ELT(classes, 0);
        if (std::string(CHAR(first)) == className)
            return true;
        try {
            ClassDefLookup lookup{first};
            Rcpp::Shield<SEXP> definition(Rcpp::unwindProtect(&lookUpClassDef, &lookup));
            if (definition == R_NilValue)
                return false;
            SEXP contains = R_do_slot(definition, Rf_install("contains"));
            SEXP names = Rf_getAttrib(contains, R_NamesSymbol);
            // A class without superclasses gives length 0, so the loop is skipped.
            for (R_xlen_t i = 0; i < Rf_xlength(names); ++i)
                if (std::string(CHAR(STRING_ELT(names, i))) == className)
                    return true;
        } catch (...) {
        }
        return false;
    }
}

namespace Rcpp {

    template <> double as(SEXP x) {
        return skarvel::scalarAsDouble(x);
    }

    // A count is a whole number of 32 bits: anything else would wrap into a
    // huge grid or path count.
    template <> unsigned int as(SEXP x) {
        const double value = skarvel::scalarAsDouble(x);
        // Written as a negated range because every comparison with NaN is false, so NaN is refused
        // too. 4294967295 passes; -1 and 4294967296 do not.
        if (!(value >= 0.0 && value < 4294967296.0))
            skarvel::notCompatible(
                "expecting a count: a whole number from 0 to 4294967295");
        return static_cast<unsigned int>(value);
    }

    template <> bool as(SEXP x) {
        Rcpp::Shield<SEXP> value(skarvel::coercedScalar(x, LGLSXP));
        return LOGICAL(value)[0] != 0;
    }

    template <> std::string as(SEXP x) {
        // A single element of a character vector is accepted as well as a vector of length one.
        if (TYPEOF(x) == CHARSXP)
            return CHAR(x);
        if (TYPEOF(x) != STRSXP)
            skarvel::notCompatible("expecting a string");
        if (Rf_length(x) != 1)
            skarvel::notCompatible("expecting a single value");
        return CHAR(STRING_ELT(x, 0));
    }

    // R counts days from 1970-01-01. A day count that names no date (NaN,
    // infinite, huge) becomes serial 0, outside QuantLib's range like any
    // other bad date, so that QuantLib refuses it with its own message.
    template <> QuantLib::Date as(SEXP x) {
        const double days = skarvel::scalarAsDouble(x);
        // The bound keeps the cast and the added epoch serial within 32 bits. A fraction of a day
        // is dropped: 19723.9 counts as 19723.
        const bool representable = std::isfinite(days) && std::fabs(days) < 1e9;
        const QuantLib::Date::serial_type serial =
            representable ? static_cast<QuantLib::Date::serial_type>(days)
                                + skarvel::rEpochSerial
                          : 0;
        return QuantLib::Date(serial);
    }

    template <> Function_Impl<PreserveStorage> as(SEXP x) {
        if (!skarvel::isFunction(x))
            skarvel::notCompatible("cannot convert to function");
        return Function_Impl<PreserveStorage>(x);
    }

    template <> S4_Impl<PreserveStorage> as(SEXP x) {
        if (!Rf_isS4(x))
            skarvel::notS4();
        return S4_Impl<PreserveStorage>(x);
    }
}
