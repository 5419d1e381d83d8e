// The Andreasen-Huge local volatility of an R function's "skarvelData" (kind
// "andreasenHuge"), and the .Call routines that calibrate it and read its
// local and implied volatilities, vectorised.

#include "adapters/andreasen_huge_routines.hpp"
#include "market/andreasen_huge_local_vol.hpp"
#include "market/data_term_structures.hpp"
#include "market/named_values.hpp"
#include "interop/conversions.hpp"
#include "interop/data_list.hpp"
#include "market/input_error.hpp"
#include <ql/quotes/simplequote.hpp>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace skarvel {

    namespace {

        using QuantLib::AndreasenHugeVolatilityInterpl;
        using SurfacePointer = QuantLib::ext::shared_ptr<AndreasenHugeLocalVolSurface>;

        // R keeps one symbol per name and never collects it, so the tag can be cached and compared
        // by address.
        SEXP pointerTag() {
            static SEXP tag = Rf_install("skarvel_andreasenHugeLocalVol");
            return tag;
        }

        // The data is held to what localVolFromImpliedVols() accepts (with
        // allowArbitrage = TRUE): data from elsewhere (a hand-made attribute)
        // is refused with a message, before any element is read unchecked.
        [[noreturn]] void refuseData(const std::string& what) {
            refuseInput("andreasenHuge data: " + what);
        }

        // An element that is present but NULL counts as missing.
        SEXP element(SEXP list, const char* name) {
            SEXP x = listElement(list, name);
            if (x == R_NilValue)
                refuseData(std::string("no element \"") + name + "\" in a named list");
            return x;
        }

        // With the default minLength an empty vector is refused too, so callers may use front()
        // without a test.
        std::vector<double> doubles(SEXP x, const char* name, R_xlen_t minLength = 1) {
            std::vector<double> values;
            if (!finiteDoubles(x, values, minLength))
                refuseData(std::string("\"") + name + "\" must hold finite doubles");
            return values;
        }

        double number(SEXP x, const char* name) {
            const auto values = doubles(x, name);
            if (values.size() != 1)
                refuseData(std::string("\"") + name + "\" must be one number");
            return values.front();
        }

        // Type and length are tested before the string is touched, since STRING_ELT is not valid
        // on other vectors. The result is a copy and does not depend on R keeping its string
        // alive.
        std::string word(SEXP x, const char* name) {
            if (TYPEOF(x) != STRSXP || Rf_xlength(x) != 1 || STRING_ELT(x, 0) == NA_STRING)
                refuseData(std::string("\"") + name + "\" must be one string");
            return CHAR(STRING_ELT(x, 0));
        }

        // R's day count as a date, within QuantLib's range.
        QuantLib::Date dateFromRDays(double days, const char* name) {
            // The range is tested on the wide integer, before the cast to QuantLib's narrower
            // serial type could change the value.
            const long serial = serialFromRDays(days);
            if (!(serial >= QuantLib::Date::minDate().serialNumber() &&
                  serial <= QuantLib::Date::maxDate().serialNumber()))
                refuseData(std::string("\"") + name + "\" is not a valid date");
            return QuantLib::Date(static_cast<QuantLib::Date::serial_type>(serial));
        }

        // list(days = increasing days from 0 on after the reference date,
        // rates = zero rates): linear in time between the days, flat beyond;
        // one rate is flat.
        QuantLib::Handle<QuantLib::YieldTermStructure>
        curveFromTable(const QuantLib::Date& referenceDate, SEXP table, const char* name) {
            std::vector<QuantLib::Time> times = doubles(element(table, "days"), "days");
            auto rates = doubles(element(table, "rates"), "rates");
            if (rates.size() != times.size())
                refuseData(std::string("\"") + name + "\" needs as many days as rates");
            // With less_equal as the ordering, is_sorted also rejects equal neighbours: 0, 30, 60
            // passes, while 0, 30, 30 fails because 30 <= 30. Each time is thus distinct, as
            // interpolation between neighbours requires.
            if (times.front() < 0.0 || !std::is_sorted(times.begin(), times.end(),
                                                        std::less_equal<double>()))
                refuseData(std::string("the days of \"") + name +
                           "\" must increase from 0 on");
            // Days become years of 365 days, so day 730 is time 2.
            for (auto& t : times)
                t /= 365.0;
            return QuantLib::Handle<QuantLib::YieldTermStructure>(
                ext::make_shared<ZeroRateCurve>(referenceDate, std::move(times), std::move(rates)));
        }

        // The strike grid resolves the quotes from 10 points on; beyond
        // 20,000 a calibration takes minutes (R/andreasen-huge.R).
        constexpr double minGridPoints = 10, maxGridPoints = 20000;
        // Volatilities above 5 are percents (R/implied-local-vol.R).
        constexpr double maxQuotedVol = 5.0;

        // This table and the next serve both to read the settings and to list the accepted words
        // in andreasenHugeVocabularies(), so a word added here is accepted and listed alike.
        const NamedValue<AndreasenHugeVolatilityInterpl::InterpolationType> interpolations[] = {
            {"CubicSpline", AndreasenHugeVolatilityInterpl::CubicSpline},
            {"Linear", AndreasenHugeVolatilityInterpl::Linear},
            {"PiecewiseConstant", AndreasenHugeVolatilityInterpl::PiecewiseConstant},
        };
        const NamedValue<AndreasenHugeVolatilityInterpl::CalibrationType> calibrations[] = {
            {"Call", AndreasenHugeVolatilityInterpl::Call},
            {"Put", AndreasenHugeVolatilityInterpl::Put},
            {"CallPut", AndreasenHugeVolatilityInterpl::CallPut},
        };
        constexpr const char* unknownInterpolation = "unknown interpolation type";
        constexpr const char* unknownCalibration = "unknown calibration type";

        AndreasenHugeSettings settingsFromData(SEXP data) {
            AndreasenHugeSettings settings;
            settings.interpolation =
                valueNamed(interpolations, word(element(data, "interpolationType"), "interpolationType"),
                           unknownInterpolation);
            settings.calibration =
                valueNamed(calibrations, word(element(data, "calibrationType"), "calibrationType"),
                           unknownCalibration);
            const double points = number(element(data, "nGridPoints"), "nGridPoints");
            // Tested as a double before the cast, so 10.5 is refused and not cut to 10.
            if (!(points == std::floor(points) && points >= minGridPoints && points <= maxGridPoints))
                refuseData("\"nGridPoints\" must be a whole number from 10 to 20000");
            settings.nGridPoints = static_cast<QuantLib::Size>(points);
            return settings;
        }

        std::vector<ImpliedVolQuote> quotesFromData(SEXP quotes, double referenceDays) {
            const auto maturities = doubles(element(quotes, "maturity"), "maturity");
            const auto strikes = doubles(element(quotes, "strike"), "strike");
            const auto vols = doubles(element(quotes, "impliedVol"), "impliedVol");
            // The loop below indexes the three columns together, so their lengths must agree
            // first.
            if (strikes.size() != maturities.size() || vols.size() != maturities.size())
                refuseData("the quotes' columns differ in length");
            std::vector<std::pair<double, double>> terms;
            std::vector<ImpliedVolQuote> calibrationQuotes;
            for (std::size_t i = 0; i < maturities.size(); ++i) {
                // Whole days are compared: a maturity at 19000.9 does not lie after a reference
                // date at 19000.2, because both are day 19000.
                if (!(std::trunc(maturities[i]) > std::trunc(referenceDays)))
                    refuseData("every maturity must lie after the reference date");
                if (!(strikes[i] > 0.0))
                    refuseData("strikes must be positive");
                if (!(vols[i] > 0.0 && vols[i] <= maxQuotedVol))
                    refuseData("implied volatilities must lie in (0, 5]");
                // The terms exist just to find duplicates. They hold whole days, so maturities
                // 19100.2 and 19100.7 at the same strike count as one quote given twice.
                terms.emplace_back(std::trunc(maturities[i]), strikes[i]);
                calibrationQuotes.push_back(
                    {dateFromRDays(maturities[i], "maturity"), strikes[i], vols[i]});
            }
            // Sorting brings equal pairs together, so comparing neighbours is enough. The quotes
            // themselves stay in the order in which they were given.
            std::sort(terms.begin(), terms.end());
            if (std::adjacent_find(terms.begin(), terms.end()) != terms.end())
                refuseData("a maturity is quoted twice at one strike");
            return calibrationQuotes;
        }

        // Validates the data in full and builds a new surface from it. The type is tested first
        // because the lookups that follow expect a list.
        SurfacePointer surfaceFromData(SEXP data) {
            if (TYPEOF(data) != VECSXP)
                refuseData("not a list");
            const double referenceDays = number(element(data, "referenceDate"), "referenceDate");
            const auto referenceDate = dateFromRDays(referenceDays, "referenceDate");
            const auto quotes = quotesFromData(element(data, "quotes"), referenceDays);
            const double spotValue = number(element(data, "spot"), "spot");
            if (!(spotValue > 0.0))
                refuseData("\"spot\" must be positive");
            const auto settings = settingsFromData(data);
            const QuantLib::Handle<QuantLib::Quote> spot(
                QuantLib::ext::make_shared<QuantLib::SimpleQuote>(spotValue));
            // The reference date is not passed separately: the surface receives it through the two
            // curves, which are both built on it.
            return QuantLib::ext::make_shared<AndreasenHugeLocalVolSurface>(
                quotes, spot, curveFromTable(referenceDate, element(data, "r"), "r"),
                curveFromTable(referenceDate, element(data, "q"), "q"), settings);
        }

        // The surface an external pointer of this file's tag holds; null for
        // any other pointer, and for one cleared by its finalizer or by a
        // restore.
        const SurfacePointer* heldSurface(SEXP pointer) {
            // The type must be tested before the tag is read, and the tag before the address is
            // cast, since the address carries no type of its own.
            if (TYPEOF(pointer) != EXTPTRSXP || R_ExternalPtrTag(pointer) != pointerTag())
                return nullptr;
            return static_cast<const SurfacePointer*>(R_ExternalPtrAddr(pointer));
        }

        // Releases R's share of the surface. Another holder of the shared pointer keeps the
        // surface itself alive. Clearing the address makes a second run harmless, because deleting
        // null does nothing.
        void deleteSurface(SEXP pointer) {
            delete static_cast<SurfacePointer*>(R_ExternalPtrAddr(pointer));
            R_ClearExternalPtr(pointer);
        }

        // The reference is borrowed from the external pointer, so the caller must keep that R
        // object alive while using it.
        const AndreasenHugeLocalVolSurface& surfaceAt(SEXP pointer) {
            const SurfacePointer* surface = heldSurface(pointer);
            if (surface == nullptr)
                Rcpp::stop("not a live Andreasen-Huge local volatility");
            return **surface;
        }
    }

    QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure>
    andreasenHugeLocalVolFromData(SEXP data) {
        // Reuses the surface that Skarvel_andreasenHugeLocalVol() calibrated, if its pointer is
        // still live. After a saved session is restored the address is null, and the surface is
        // built again from the data. The returned copy shares ownership, so it stays usable even
        // after R collects the pointer.
        if (const SurfacePointer* cached = heldSurface(listElement(data, "pointer")))
            return *cached;
        return surfaceFromData(data);
    }

    Vocabularies andreasenHugeVocabularies() {
        return {{"calibrationType", vocabularyOf(calibrations, unknownCalibration)},
                {"interpolationType", vocabularyOf(interpolations, unknownInterpolation)}};
    }
}

// Calibrates a surface and returns it to R as an external pointer, together with its calibration
// errors and the range it covers.
extern "C" SEXP Skarvel_andreasenHugeLocalVol(SEXP data) {
    using namespace skarvel;
    // The Rcpp macros turn a C++ exception into an R error, after the local objects have been
    // destroyed. No exception may cross the .Call boundary itself.
    BEGIN_RCPP
    auto* surface = new SurfacePointer(surfaceFromData(data));
    // The Shield protects the pointer from the garbage collector while the result list is
    // allocated. Once the finalizer is registered, R owns the surface, so an exception from the
    // calls below does not leak it. TRUE asks R to run the finalizer when the session ends as
    // well.
    Rcpp::Shield<SEXP> pointer(R_MakeExternalPtr(surface, pointerTag(), R_NilValue));
    R_RegisterCFinalizerEx(pointer, deleteSurface, TRUE);
    // The pair holds the largest error first and the mean error second.
    const auto error = (*surface)->calibrationError();
    return Rcpp::List::create(
        Rcpp::Named("pointer") = static_cast<SEXP>(pointer),
        Rcpp::Named("maxError") = error.first, Rcpp::Named("meanError") = error.second,
        Rcpp::Named("minStrike") = (*surface)->gridMinStrike(),
        Rcpp::Named("maxStrike") = (*surface)->gridMaxStrike(),
        Rcpp::Named("lastTime") = (*surface)->lastQuotedTime());
    END_RCPP
}

// Reads the surface at pairs (t[i], s[i]), not on a grid of times by spots. The flag chooses
// implied or local volatilities for the whole call.
extern "C" SEXP Skarvel_andreasenHugeValues(SEXP pointer, SEXP t, SEXP s, SEXP implied) {
    using namespace skarvel;
    BEGIN_RCPP
    const auto& surface = surfaceAt(pointer);
    // REAL() is valid on double vectors alone, so an integer vector is refused here and not
    // converted. Equal lengths are required because nothing is recycled.
    if (TYPEOF(t) != REALSXP || TYPEOF(s) != REALSXP || XLENGTH(t) != XLENGTH(s))
        Rcpp::stop("t and s must be double vectors of one length");
    const bool impliedVol = Rcpp::as<bool>(implied);
    const R_xlen_t n = XLENGTH(t);
    Rcpp::NumericVector values(n);
    for (R_xlen_t i = 0; i < n; ++i) {
        // A time or spot that is NA, NaN or infinite gives NA at its position and never reaches
        // the surface. An exception at any other point ends the whole call with an R error,
        // without partial results.
        const double ti = REAL(t)[i], si = REAL(s)[i];
        if (!std::isfinite(ti) || !std::isfinite(si))
            values[i] = NA_REAL;
        else
            values[i] = impliedVol ? surface.impliedVol(ti, si) : surface.localVol(ti, si, true);
    }
    return values;
    END_RCPP
}
