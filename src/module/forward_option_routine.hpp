// The forward-start pricer as a .Call routine, with the thread count and
// the standard error that the module's function of the same terms has not.

#ifndef skarvel_module_forward_option_routine_hpp
#define skarvel_module_forward_option_routine_hpp

extern "C" {
    //! The module's hestonSLVForwardOptionPricer arguments, then `threads`;
    //! list(value, impliedVol, standardError).
    SEXP Skarvel_forwardOptionPricer(SEXP referenceDate, SEXP moneyness, SEXP resetDate,
                                     SEXP optionType, SEXP maturityDate, SEXP nPaths,
                                     SEXP hestonProcess, SEXP leverageFct, SEXP threads);
}

#endif
