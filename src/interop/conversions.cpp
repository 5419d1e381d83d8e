#include "interop/conversions.hpp"
#include <cmath>
#include <cstring>
#include <limits>

namespace skarvel {

    namespace {

        [[noreturn]] void notCompatible(const char* message) {
            throw Rcpp::not_compatible(message);
        }

        bool isCoercibleScalarType(int type) {
            switch (type) {
              case LGLSXP: case INTSXP: case REALSXP: case CPLXSXP: case RAWSXP:
                return true;
              default:
                return false;
            }
        }

        struct Coercion {
            SEXP x;
            SEXPTYPE target;
        };

        SEXP coerce(void* data) {
            const auto* c = static_cast<Coercion*>(data);
            return Rf_coerceVector(c->x, c->target);
        }

        // R's coercion, unwind-protected: a coercion warning turned into an
        // error (options(warn = 2)) must not jump over C++ frames. The length
        // is read by Rf_xlength: Rf_length raises an R error for a vector of
        // 2^31 elements or more.
        SEXP coercedScalar(SEXP x, SEXPTYPE target) {
            if (Rf_xlength(x) != 1)
                notCompatible("expecting a single value");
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

        struct ClassTest {
            SEXP classes;
            const char* className;
        };

        // Whether the class definition of the first of `classes` contains
        // `className`. R code runs here (the methods package's lookup), so it
        // is called unwind-protected.
        SEXP extendsClass(void* data) {
            const auto* test = static_cast<ClassTest*>(data);
            SEXP definition =
                PROTECT(R_getClassDef(CHAR(STRING_ELT(test->classes, 0))));
            bool extends = false;
            if (definition != R_NilValue) {
                SEXP symbol = Rf_install("contains");
                if (R_has_slot(definition, symbol)) {
                    SEXP names = Rf_getAttrib(R_do_slot(definition, symbol), R_NamesSymbol);
                    if (TYPEOF(names) == STRSXP)
                        for (R_xlen_t i = 0; i < Rf_xlength(names) && !extends; ++i)
                            extends = std::strcmp(CHAR(STRING_ELT(names, i)),
                                                  test->className) == 0;
                }
            }
            UNPROTECT(1);
            return Rf_ScalarLogical(extends);
        }

        struct SlotRead {
            SEXP object;
            const char* name;
        };

        // R_do_slot raises an R error for a missing slot and runs R code for
        // the ".Data" part; Rf_install may allocate: unwind-protected.
        SEXP readSlotValue(void* data) {
            const auto* read = static_cast<SlotRead*>(data);
            SEXP symbol = Rf_install(read->name);
            return R_has_slot(read->object, symbol) ? R_do_slot(read->object, symbol)
                                                    : R_UnboundValue;
        }

        // An element of an ALTREP character vector may be made on demand:
        // an allocation, which can fail with an R error.
        SEXP firstElement(void* strings) {
            return STRING_ELT(static_cast<SEXP>(strings), 0);
        }
    }

    long serialFromRDays(double days) {
        // static_cast of a NaN, infinite or huge double is undefined.
        if (!(std::isfinite(days) && std::fabs(days) < 1e9))
            return 0;
        return static_cast<long>(days) + rEpochSerial;
    }

    double scalarAsDouble(SEXP x) {
        Rcpp::Shield<SEXP> value(coercedScalar(x, REALSXP));
        // REAL_ELT asks an ALTREP vector for its element; REAL would expand it.
        return REAL_ELT(value, 0);
    }

    std::string firstString(SEXP x) {
        Rcpp::Shield<SEXP> element(Rcpp::unwindProtect(&firstElement, x));
        return CHAR(element);
    }

    SEXP slotValue(const Rcpp::S4& object, const char* name) {
        SlotRead read{object, name};
        return Rcpp::unwindProtect(&readSlotValue, &read);
    }

    bool isOfClass(const Rcpp::S4& object, const char* className) {
        SEXP classes = Rf_getAttrib(object, R_ClassSymbol);
        if (TYPEOF(classes) != STRSXP || Rf_xlength(classes) < 1)
            return false;
        try {
            ClassTest test{classes, className};
            if (firstString(classes) == className)
                return true;
            return LOGICAL_ELT(Rcpp::unwindProtect(&extendsClass, &test), 0) != 0;
        } catch (const Rcpp::LongjumpException& e) {
            // the R error is dropped: the test is false
            R_ReleaseObject(e.token);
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
        if (!(value >= 0.0 && value < 4294967296.0))
            skarvel::notCompatible(
                "expecting a count: a whole number from 0 to 4294967295");
        return static_cast<unsigned int>(value);
    }

    template <> bool as(SEXP x) {
        Rcpp::Shield<SEXP> value(skarvel::coercedScalar(x, LGLSXP));
        return LOGICAL_ELT(value, 0) != 0;
    }

    template <> std::string as(SEXP x) {
        if (TYPEOF(x) == CHARSXP)
            return CHAR(x);
        if (TYPEOF(x) != STRSXP)
            skarvel::notCompatible("expecting a string");
        if (Rf_xlength(x) != 1)
            skarvel::notCompatible("expecting a single value");
        return skarvel::firstString(x);
    }

    // R counts days from 1970-01-01; QuantLib refuses a serial outside its
    // range with its own message.
    template <> QuantLib::Date as(SEXP x) {
        return QuantLib::Date(static_cast<QuantLib::Date::serial_type>(
            skarvel::serialFromRDays(skarvel::scalarAsDouble(x))));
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
