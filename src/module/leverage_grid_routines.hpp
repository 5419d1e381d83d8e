// Reading the calibrated leverage grid of an SLV model from R.

#ifndef skarvel_module_leverage_grid_routines_hpp
#define skarvel_module_leverage_grid_routines_hpp

extern "C" {
    //! The grid of the calibrated leverage of the module object behind
    //! `pointer`, of module class `className` ("HestonSLVFDMModel" or
    //! "HestonSLVMCModel"): list(times, spots, values), or NULL while the
    //! model is not calibrated.
    SEXP Skarvel_calibratedLeverageGrid(SEXP pointer, SEXP className);
}

#endif
