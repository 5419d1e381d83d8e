// The Andreasen-Huge local volatility of an R function's "skarvelData" (kind
// "andreasenHuge"), and the .Call routines that calibrate it and read its
// local and implied volatilities, vectorised.

#include "module/andreasen_huge_routines.hpp"
#include "market/andreasen_huge_local_vol.hpp"
#include "market/data_term_structures.hpp"
#include "market/named_values.hpp"
#include "module/conversions.hpp"
#include <ql/quotes/simplequote.hpp>
#include <cmath>
#include <cstring>

namespace skarvel {

    namespace {

        using QuantLib::AndreasenHugeVolatilityInterpl;
        using SurfacePointer = QuantLib::ext::shared_ptr<AndreasenHugeLocalVolSurface>;

        // The tag that marks an external pointer as holding a SurfacePointer. R never collects a
        // symbol and keeps one per name, so the static needs no protection and heldSurface can
        // compare tags by address.
        SEXP pointerTag() {
            static SEXP tag = Rf_install("skarvel_andreasenHugeLocalVol");
            return tag;
        }

        // The first element of that name, found by a linear scan; a missing name is an R error, so
        // callers use the result without a null check.
        SEXP element(SEXP list, const char* name) {
            SEXP names = Rf_getAttrib(list, R_NamesSymbol);
            for (R_xlen_t i = 0; i < XLENGTH(names); ++i)
                if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0)
                    return VECTOR_ELT(list, i);
            Rcpp::stop(std::string("andreasenHuge data without \"") + name + "\"");
        }

        // Copies a column out of R's memory. Only double vectors pass: an integer vector is
        // refused rather than converted, because REAL() is valid for doubles alone.
        std::vector<double> doubles(SEXP x, const char* name) {
            if (TYPEOF(x) != REALSXP)
                Rcpp::stop(std::string("andreasenHuge data: \"") + name +
                           "\" must be a double vector");
            return std::vector<double>(REAL(x), REAL(x) + XLENGTH(x));
        }

        // R counts days from 1 January 1970 and QuantLib by its own serial number, so the epoch's
        // serial is added. NA, NaN and infinities fail the finite test, and the bound of a million
        // days keeps the cast to an integer in range. A fraction of a day is cut off: 20000.7
        // gives the same date as 20000.
        QuantLib::Date dateFromRDays(double days) {
            if (!std::isfinite(days) || std::fabs(days) > 1e6)
                Rcpp::stop("andreasenHuge data: a maturity is not a valid date");
            return QuantLib::Date(static_cast<QuantLib::Date::serial_type>(days) + rEpochSerial);
        }

        // list(days = days after the reference date, rates = zero rates):
        // linear in time between the days, flat beyond; one rate is flat.
        QuantLib::Handle<QuantLib::YieldTermStructure>
        curveFromTable(const QuantLib::Date& referenceDate, SEXP table, const char* name) {
            if (TYPEOF(table) != VECSXP)
                Rcpp::stop(std::string("andreasenHuge data: \"") + name + "\" must be a list");
            // Days become years of 365 days, so 730 days is time 2.0.
            std::vector<QuantLib::Time> times = doubles(element(table, "days"), "days");
            for (auto& t : times)
                t /= 365.0;
            auto rates = doubles(element(table, "rates"), "rates");
            // The lengths are compared before both vectors are moved into the curve; an empty
            // table stops here, as the curve needs at least one rate.
            if (times.empty() || rates.size() != times.size())
                Rcpp::stop(std::string("andreasenHuge data: \"") + name +
                           "\" needs as many days as rates");
            return QuantLib::Handle<QuantLib::YieldTermStructure>(
                ext::make_shared<ZeroRateCurve>(referenceDate, std::move(times), std::move(rates)));
        }

        // Translates the text options of the data into QuantLib's enumerators through the two
        // tables; a new option needs a row here before R can ask for it.
        AndreasenHugeSettings settingsFromData(SEXP data) {
            static const NamedValue<AndreasenHugeVolatilityInterpl::InterpolationType>
                interpolations[] = {
                    {"CubicSpline", AndreasenHugeVolatilityInterpl::CubicSpline},
                    {"Linear", AndreasenHugeVolatilityInterpl::Linear},
                    {"PiecewiseConstant", AndreasenHugeVolatilityInterpl::PiecewiseConstant},
                };
            static const NamedValue<AndreasenHugeVolatilityInterpl::CalibrationType>
                calibrations[] = {
                    {"Call", AndreasenHugeVolatilityInterpl::Call},
                    {"Put", AndreasenHugeVolatilityInterpl::Put},
                    {"CallPut", AndreasenHugeVolatilityInterpl::CallPut},
                };
            AndreasenHugeSettings settings;
            settings.interpolation =
                valueNamed(interpolations, Rcpp::as<std::string>(element(data, "interpolationType")),
                           "unknown interpolation type");
            settings.calibration =
                valueNamed(calibrations, Rcpp::as<std::string>(element(data, "calibrationType")),
                           "unknown calibration type");
            settings.nGridPoints = Rcpp::as<unsigned int>(element(data, "nGridPoints"));
            return settings;
        }

        // Builds a new surface from the plain data alone, ignoring any "pointer" element. The
        // three quote columns are parallel: entry i of each makes up quote i, which is why unequal
        // lengths are refused before the loop indexes them.
        SurfacePointer surfaceFromData(SEXP data) {
            const auto referenceDate = Rcpp::as<QuantLib::Date>(element(data, "referenceDate"));
            SEXP quotes = element(data, "quotes");
            const auto maturities = doubles(element(quotes, "maturity"), "maturity");
            const auto strikes = doubles(element(quotes, "strike"), "strike");
            const auto vols = doubles(element(quotes, "impliedVol"), "impliedVol");
            if (strikes.size() != maturities.size() || vols.size() != maturities.size())
                Rcpp::stop("andreasenHuge data: the quotes' columns differ in length");
            std::vector<ImpliedVolQuote> calibrationQuotes;
            calibrationQuotes.reserve(maturities.size());
            for (std::size_t i = 0; i < maturities.size(); ++i)
                calibrationQuotes.push_back({dateFromRDays(maturities[i]), strikes[i], vols[i]});

            const QuantLib::Handle<QuantLib::Quote> spot(
                QuantLib::ext::make_shared<QuantLib::SimpleQuote>(
                    Rcpp::as<double>(element(data, "spot"))));
            return QuantLib::ext::make_shared<AndreasenHugeLocalVolSurface>(
                calibrationQuotes, spot, curveFromTable(referenceDate, element(data, "r"), "r"),
                curveFromTable(referenceDate, element(data, "q"), "q"), settingsFromData(data));
        }

        // The shared pointer behind an R external pointer, or null if the object is something else
        // or carries another tag. The tag is checked before the cast because the address alone
        // says nothing of its type. A pointer read back from a saved session keeps its tag but has
        // a null address, so it also gives null.
        const SurfacePointer* heldSurface(SEXP pointer) {
            if (TYPEOF(pointer) != EXTPTRSXP || R_ExternalPtrTag(pointer) != pointerTag())
                return nullptr;
            return static_cast<const SurfacePointer*>(R_ExternalPtrAddr(pointer));
        }

        // The finalizer deletes only the heap-held shared pointer. The surface itself lives on
        // while a copy handed out by andreasenHugeLocalVolFromData is still in use. Clearing the
        // address makes heldSurface return null afterwards.
        void deleteSurface(SEXP pointer) {
            delete static_cast<SurfacePointer*>(R_ExternalPtrAddr(pointer));
            R_ClearExternalPtr(pointer);
        }

        // For routines that have only the pointer and no data to rebuild from: a dead or foreign
        // pointer is an error here, where andreasenHugeLocalVolFromData falls back to a new
        // surface.
        const AndreasenHugeLocalVolSurface& surfaceAt(SEXP pointer) {
            const SurfacePointer* surface = heldSurface(pointer);
            if (surface == nullptr)
                Rcpp::stop("not a live Andreasen-Huge local volatility");
            return **surface;
        }
    }

    // Returns the surface already held under "pointer" when it is live, sharing it and its
    // calibration with R's own object. Without such an element, or when the pointer is dead after
    // a reload, the surface is built again from the quotes, curves and settings stored beside it.
    QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>
    andreasenHugeLocalVolFromData(SEXP data) {
        SEXP names = Rf_getAttrib(data, R_NamesSymbol);
        for (R_xlen_t i = 0; i < XLENGTH(names); ++i) {
            if (std::strcmp(CHAR(STRING_ELT(names, i)), "pointer") == 0) {
                if (const SurfacePointer* cached = heldSurface(VECTOR_ELT(data, i)))
                    return *cached;
            }
        }
        return surfaceFromData(data);
    }
}

// Builds the surface and returns it as an external pointer together with its calibration errors
// and the range of its grid and quotes. C++ exceptions raised between the two Rcpp macros become R
// errors.
extern "C" SEXP Skarvel_andreasenHugeLocalVol(SEXP data) {
    using namespace skarvel;
    BEGIN_RCPP
    auto* surface = new SurfacePointer(surfaceFromData(data));
    // The Shield keeps R's collector from taking the pointer while the list below is allocated.
    Rcpp::Shield<SEXP> pointer(R_MakeExternalPtr(surface, pointerTag(), R_NilValue));
    // TRUE asks R to run the finalizer at the end of the session too, not only on collection.
    R_RegisterCFinalizerEx(pointer, deleteSurface, TRUE);
    const auto error = (*surface)->calibrationError();
    return Rcpp::List::create(
        Rcpp::Named("pointer") = static_cast<SEXP>(pointer),
        Rcpp::Named("maxError") = error.first, Rcpp::Named("meanError") = error.second,
        Rcpp::Named("minStrike") = (*surface)->gridMinStrike(),
        Rcpp::Named("maxStrike") = (*surface)->gridMaxStrike(),
        Rcpp::Named("lastTime") = (*surface)->lastQuotedTime());
    END_RCPP
}

// Reads local or implied volatilities point by point: t[i] goes with s[i], and unequal lengths are
// an error rather than recycled.
extern "C" SEXP Skarvel_andreasenHugeValues(SEXP pointer, SEXP t, SEXP s, SEXP implied) {
    using namespace skarvel;
    BEGIN_RCPP
    const auto& surface = surfaceAt(pointer);
    if (TYPEOF(t) != REALSXP || TYPEOF(s) != REALSXP || XLENGTH(t) != XLENGTH(s))
        Rcpp::stop("t and s must be double vectors of one length");
    const bool impliedVol = Rcpp::as<bool>(implied);
    const R_xlen_t n = XLENGTH(t);
    Rcpp::NumericVector values(n);
    for (R_xlen_t i = 0; i < n; ++i) {
        const double ti = REAL(t)[i], si = REAL(s)[i];
        // NA, NaN and infinite inputs all give NA without reaching the surface.
        if (!std::isfinite(ti) || !std::isfinite(si))
            values[i] = NA_REAL;
        else
            values[i] = impliedVol ? surface.impliedVol(ti, si) : surface.localVol(ti, si, true);
    }
    return values;
    END_RCPP
}
