// The .Call routine that fits a Heston process to implied volatility quotes.

#ifndef skarvel_module_heston_calibration_routines_hpp
#define skarvel_module_heston_calibration_routines_hpp

extern "C" {
    //! Fits the parameters of the HestonProcess `process`, from its values,
    //! to `quotes`: list(days after referenceDate, strike, impliedVol,
    //! weight). `settings`: list(lower, upper: five numbers each, fixed: five
    //! flags, all in the order v0, kappa, theta, sigma, rho; errorType:
    //! "impliedVol", "relativePrice" or "price"; maxEvaluations). Returns
    //! list(v0, kappa, theta, sigma, rho, modelVols, endCriteria,
    //! evaluations).
    SEXP Skarvel_calibrateHeston(SEXP referenceDate, SEXP process, SEXP quotes,
                                 SEXP settings);
}

#endif
