// .Call routines of the calibrated models as the package's R side uses them:
// calibrating with the refusal's message handed back, reading a saved
// leverage or a tabulated surface, and what the R side needs to know of a
// calibration before it runs.

#ifndef skarvel_module_calibration_routines_hpp
#define skarvel_module_calibration_routines_hpp

extern "C" {
    //! Calibrates the live module object behind `pointer`, of module class
    //! `className` ("HestonSLVFDMModel" or "HestonSLVMCModel"), unless it is
    //! calibrated or refused already, or `run` is FALSE. Returns NULL once
    //! calibrated, the message of the refusal (QuantLib's, or the input
    //! check's) as a string, or NA while not calibrated (only with `run`
    //! FALSE). An R error in a callback or an interrupt goes on to R, and
    //! the next call calibrates again.
    SEXP Skarvel_calibrateModel(SEXP pointer, SEXP className, SEXP run);

    //! The leverage of a saved grid ("savedLeverage" data, as
    //! adapters/data_inputs.hpp reads it) at the pairs (t[i], s[i]).
    SEXP Skarvel_savedLeverageValues(SEXP data, SEXP t, SEXP s);

    //! The value of a grid surface ("gridSurface" data, as
    //! adapters/data_inputs.hpp reads it) at the pairs (t[i], s[i]), t and s
    //! recycled to a common length: bilinear between the nodes, flat outside
    //! them, NA where t or s is.
    SEXP Skarvel_gridSurfaceValues(SEXP data, SEXP t, SEXP s);

    //! The nodes (year fractions) of the time grid of the Monte Carlo
    //! calibration from `referenceDate` to `endDate` at `timeStepsPerYear`
    //! with `mandatoryDates` (dates as R's day counts).
    SEXP Skarvel_monteCarloCalibrationTimes(SEXP referenceDate, SEXP endDate,
                                            SEXP timeStepsPerYear, SEXP mandatoryDates);
}

#endif
