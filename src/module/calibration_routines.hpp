// What the R side needs to know of a calibration before it runs.

#ifndef skarvel_module_calibration_routines_hpp
#define skarvel_module_calibration_routines_hpp

extern "C" {
    //! The nodes (year fractions) of the time grid of the Monte Carlo
    //! calibration from `referenceDate` to `endDate` at `timeStepsPerYear`
    //! with `mandatoryDates` (dates as R's day counts).
    SEXP Skarvel_monteCarloCalibrationTimes(SEXP referenceDate, SEXP endDate,
                                            SEXP timeStepsPerYear, SEXP mandatoryDates);
}

#endif
