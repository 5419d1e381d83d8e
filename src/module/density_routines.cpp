/*
 * Gives R a handle on a calibration's density and prices European options from it. A new density
 * starts unfilled inside an external pointer; keptDensityOf finds the same object through an
 * attribute of the calibration's settings, and the other two routines read it through the pointer.
 * R's handle owns a shared_ptr, so the density lives until both R and the C++ holders have let go.
 */
#include "module/density_routines.hpp"
#include "interop/conversions.hpp"
#include "pricers/density_vanilla_pricer.hpp"
#include "pricers/option_terms.hpp"
#include <algorithm>
#include <cmath>

namespace skarvel {

    namespace {

        using DensityPointer = std::shared_ptr<CalibrationDensity>;

        // This symbol marks a pointer as made here, and densityBehind compares it before casting
        // the address. R never collects symbols and returns the same one for the same name, so the
        // static needs no protection.
        SEXP densityTag() {
            static SEXP tag = Rf_install("skarvel_calibrationDensity");
            return tag;
        }

        // Deletes R's share only; a C++ holder keeps the density alive. The address is cleared so
        // that a later lookup finds null instead of freed memory.
        void releaseDensity(SEXP pointer) {
            delete static_cast<DensityPointer*>(R_ExternalPtrAddr(pointer));
            R_ClearExternalPtr(pointer);
        }

        // The density behind an external pointer of this library, or null.
        DensityPointer densityBehind(SEXP pointer) {
            // The type comes first, since tag and address exist only on external pointers; a
            // missing attribute is NULL and ends here. A pointer restored from a saved workspace
            // has a null address, which the last test catches.
            if (TYPEOF(pointer) != EXTPTRSXP || R_ExternalPtrTag(pointer) != densityTag() ||
                R_ExternalPtrAddr(pointer) == nullptr)
                return {};
            return *static_cast<DensityPointer*>(R_ExternalPtrAddr(pointer));
        }

        DensityPointer requireDensity(SEXP pointer) {
            DensityPointer density = densityBehind(pointer);
            if (!density)
                Rcpp::stop("not a kept density of this session (a restored workspace?)");
            return density;
        }

        QuantLib::Date dateFromRDays(double days) {
            // Tested before the cast, on R's scale: a day count passes if adding rEpochSerial
            // gives 367 to 109574, both included, the serials QuantLib's Date accepts.
            if (!std::isfinite(days) || days < 367 - rEpochSerial || days > 109574 - rEpochSerial)
                Rcpp::stop("a density date is not a valid date");
            return QuantLib::Date(static_cast<QuantLib::Date::serial_type>(days) + rEpochSerial);
        }

        double rDaysOf(const QuantLib::Date& date) {
            return static_cast<double>(date.serialNumber() - rEpochSerial);
        }

        std::vector<double> doubles(SEXP x, const char* name) {
            // No coercion: an integer vector such as 1:3 is refused.
            if (TYPEOF(x) != REALSXP)
                Rcpp::stop(std::string(name) + " must be a double vector");
            return std::vector<double>(REAL(x), REAL(x) + XLENGTH(x));
        }
    }

    std::shared_ptr<CalibrationDensity> keptDensityOf(const Rcpp::S4& params) {
        static SEXP attribute = Rf_install("skarvelDensity");
        return densityBehind(Rf_getAttrib(params, attribute));
    }
}

using namespace skarvel;

SEXP Skarvel_newCalibrationDensity(SEXP dates, SEXP source, SEXP xGrid, SEXP vGrid,
                                   SEXP tGridPerYear, SEXP threads) {
    BEGIN_RCPP
    std::vector<QuantLib::Date> kept;
    for (double days : doubles(dates, "dates"))
        kept.push_back(dateFromRDays(days));
    const std::string from = Rcpp::as<std::string>(source);
    if (from != "model" && from != "calibration")
        Rcpp::stop("source must be \"model\" or \"calibration\"");
    // Read as doubles so that the range is checked before the conversion to an unsigned size,
    // where -1 would become a huge grid. NaN fails the negated test below.
    const double points[] = {Rcpp::as<double>(xGrid), Rcpp::as<double>(vGrid)};
    const double perYear = Rcpp::as<double>(tGridPerYear);
    const double threadCount = Rcpp::as<double>(threads);
    // The checks of keepDensity(), repeated for a direct call.
    if (!(points[0] >= 3 && points[0] <= 1e5 && points[1] >= 3 && points[1] <= 1e5 &&
          perYear >= 1 && perYear <= 1e6 && threadCount >= 1 && threadCount <= 1024))
        Rcpp::stop("the density's grid is out of range");
    const PricerDensityGrid grid{static_cast<QuantLib::Size>(points[0]),
                                 static_cast<QuantLib::Size>(points[1]), perYear,
                                 static_cast<QuantLib::Size>(threadCount)};
    // The shared_ptr itself is on the heap because an external pointer holds one raw address;
    // releaseDensity deletes it.
    auto* density = new DensityPointer(std::make_shared<CalibrationDensity>(
        std::move(kept), from == "model" ? DensitySource::Model : DensitySource::Calibration,
        grid));
    SEXP pointer = PROTECT(R_MakeExternalPtr(density, densityTag(), R_NilValue));
    // Registering may allocate, hence the PROTECT around it. TRUE also runs the finalizer when the
    // R session ends.
    R_RegisterCFinalizerEx(pointer, releaseDensity, TRUE);
    UNPROTECT(1);
    return pointer;
    END_RCPP
}

SEXP Skarvel_calibrationDensityInfo(SEXP pointer) {
    BEGIN_RCPP
    const DensityPointer density = requireDensity(pointer);
    if (!density->filled())
        return R_NilValue;
    const auto& kept = density->kept();
    Rcpp::NumericVector dates(kept.size()), times(kept.size()), low(kept.size()),
        high(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Each kept date refers to two slices, which may have different spot grids.
        const auto& before = density->slice(kept[i].before).logSpots;
        const auto& after = density->slice(kept[i].after).logSpots;
        dates[i] = rDaysOf(kept[i].date);
        times[i] = kept[i].time;
        // The range reported is the one both slices cover, turned from log spot to spot: grids of
        // 50 to 200 and 60 to 180 give 60 to 180.
        low[i] = std::exp(std::max(before.front(), after.front()));
        high[i] = std::exp(std::min(before.back(), after.back()));
    }
    double keptBytes = 0;
    for (const auto& slice : density->slices())
        keptBytes += 2.0 * slice.logSpots.size() * sizeof(double);
    return Rcpp::List::create(Rcpp::Named("dates") = dates, Rcpp::Named("times") = times,
                              Rcpp::Named("lowSpot") = low, Rcpp::Named("highSpot") = high,
                              Rcpp::Named("peakBytes") = static_cast<double>(density->peakBytes()),
                              Rcpp::Named("keptBytes") = keptBytes,
                              Rcpp::Named("solveSeconds") = density->solveSeconds());
    END_RCPP
}

SEXP Skarvel_densityPrices(SEXP pointer, SEXP dates, SEXP strikes, SEXP optionTypes) {
    BEGIN_RCPP
    const DensityPointer density = requireDensity(pointer);
    const std::vector<double> days = doubles(dates, "dates");
    const std::vector<double> levels = doubles(strikes, "strikes");
    // Nothing is recycled: one date with ten strikes is refused, and index i below is valid in all
    // three inputs.
    if (TYPEOF(optionTypes) != STRSXP || XLENGTH(optionTypes) != XLENGTH(dates) ||
        levels.size() != days.size())
        Rcpp::stop("dates, strikes and optionTypes must have one length");
    // Filled with NA beforehand, so a date without a kept slice is simply skipped in the loop.
    Rcpp::NumericVector value(days.size(), NA_REAL), impliedVol(days.size(), NA_REAL);
    for (std::size_t i = 0; i < days.size(); ++i) {
        // A day count that is no valid date stops the whole call instead of giving NA for its row.
        const DensityDate* date = density->keptAt(dateFromRDays(days[i]));
        if (date == nullptr)
            continue;
        const DensityPrice price = priceFromDensity(
            *density, *date, toOptionType(CHAR(STRING_ELT(optionTypes, i))), levels[i]);
        value[i] = price.value;
        impliedVol[i] = price.impliedVol;
    }
    return Rcpp::List::create(Rcpp::Named("value") = value,
                              Rcpp::Named("impliedVol") = impliedVol);
    END_RCPP
}
