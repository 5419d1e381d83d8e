// .Call routines of the touch pricers under SLV, and the Black-Scholes value
// of a touch that their tests compare with.

#ifndef skarvel_module_touch_routines_hpp
#define skarvel_module_touch_routines_hpp

extern "C" {
    //! One-touch or no-touch of one barrier: list(value, delta, gamma,
    //! impliedVol).
    SEXP Skarvel_hestonSLVTouchPricer(SEXP referenceDate, SEXP barrier, SEXP touchType,
                                      SEXP payoffType, SEXP payment, SEXP maturityDate,
                                      SEXP hestonProcess, SEXP leverageFct, SEXP tGrid,
                                      SEXP xGrid, SEXP vGrid, SEXP dampingSteps,
                                      SEXP fdmScheme);
    //! Cash one-touch or no-touch of two barriers: list(value, delta, gamma,
    //! impliedVol).
    SEXP Skarvel_hestonSLVDoubleTouchPricer(SEXP referenceDate, SEXP barrierLo,
                                            SEXP barrierHi, SEXP touchType, SEXP payment,
                                            SEXP maturityDate, SEXP hestonProcess,
                                            SEXP leverageFct, SEXP tGrid, SEXP xGrid,
                                            SEXP vGrid, SEXP dampingSteps, SEXP fdmScheme);
    //! The touch's Black-Scholes value from flat market data; `barrierHi`
    //! NA for one barrier.
    SEXP Skarvel_blackScholesTouchValue(SEXP referenceDate, SEXP barrierLo, SEXP barrierHi,
                                        SEXP touchType, SEXP payoffType, SEXP payment,
                                        SEXP maturityDate, SEXP spot, SEXP dividendYield,
                                        SEXP riskFreeRate, SEXP volatility);
}

#endif
