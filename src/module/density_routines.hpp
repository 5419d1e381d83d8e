// The density a Fokker-Planck calibration keeps (models/calibration_density.hpp),
// as R sees it: an external pointer held as the attribute "skarvelDensity" of
// the HestonSLVFDMParams object the model is built with, and the .Call
// routines that make it and price from it.

#ifndef skarvel_module_density_routines_hpp
#define skarvel_module_density_routines_hpp

#include "models/calibration_density.hpp"
#include <memory>

namespace skarvel {

    //! The density that the settings `params` ask a calibration to keep, or
    //! null (no such attribute, or not one this library made).
    std::shared_ptr<CalibrationDensity> keptDensityOf(const Rcpp::S4& params);
}

extern "C" {
    //! A new density to keep at `dates` (R dates, days since 1970-01-01),
    //! the model's ("model", on the grid xGrid x vGrid, tGridPerYear, its
    //! solves on up to `threads` threads) or the calibration's ("calibration").
    SEXP Skarvel_newCalibrationDensity(SEXP dates, SEXP source, SEXP xGrid, SEXP vGrid,
                                       SEXP tGridPerYear, SEXP threads);
    //! list(dates, times, lowSpot, highSpot, peakBytes, keptBytes,
    //! solveSeconds): the dates kept, their spot grids' ends, the bytes the
    //! density took at its peak, the bytes kept and the seconds of the
    //! model's solve; NULL before the calibration.
    SEXP Skarvel_calibrationDensityInfo(SEXP density);
    //! list(value, impliedVol) of European options (dates, strikes and
    //! option types of one length), NA where no slice was kept at the date,
    //! NaN outside a slice's spot grid.
    SEXP Skarvel_densityPrices(SEXP density, SEXP dates, SEXP strikes, SEXP optionTypes);
}

#endif
