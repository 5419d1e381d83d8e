// The library's .Call routines, registered with R. The module's boot function
// and the version entry are found by name, so dynamic lookup stays on.

#include "adapters/andreasen_huge_routines.hpp"
#include "interop/interrupts.hpp"
#include "interop/threads.hpp"
#include "interop/worker_sockets.hpp"
#include "module/argument_check_routine.hpp"
#include "module/calibration_routines.hpp"
#include "module/density_routines.hpp"
#include "module/evaluation_date.hpp"
#include "module/forward_option_routine.hpp"
#include "module/heston_calibration_routines.hpp"
#include "module/leverage_grid_routines.hpp"
#include "module/touch_routines.hpp"
#include "module/vocabulary_routine.hpp"
#include <R_ext/Rdynload.h>

namespace {
    // Each row holds the name R uses, the function's address and its argument count. R checks the
    // count at each .Call, but the cast to DL_FUNC hides the real signature from the compiler, so
    // a changed parameter list needs its number changed here by hand.
    // Skarvel_calibratedLeverageGrid, for example, takes a pointer and a class name, hence 2. The
    // row of nulls marks the end of the table and must stay last.
    const R_CallMethodDef callRoutines[] = {
        {"Skarvel_andreasenHugeLocalVol", (DL_FUNC)&Skarvel_andreasenHugeLocalVol, 1},
        {"Skarvel_andreasenHugeValues", (DL_FUNC)&Skarvel_andreasenHugeValues, 4},
        {"Skarvel_blackScholesTouchValue", (DL_FUNC)&Skarvel_blackScholesTouchValue, 11},
        {"Skarvel_calibrateHeston", (DL_FUNC)&Skarvel_calibrateHeston, 4},
        {"Skarvel_calibrateModel", (DL_FUNC)&Skarvel_calibrateModel, 3},
        {"Skarvel_calibratedLeverageGrid", (DL_FUNC)&Skarvel_calibratedLeverageGrid, 2},
        {"Skarvel_checkModuleArguments", (DL_FUNC)&Skarvel_checkModuleArguments, 2},
        {"Skarvel_calibrationDensityInfo", (DL_FUNC)&Skarvel_calibrationDensityInfo, 1},
        {"Skarvel_densityPrices", (DL_FUNC)&Skarvel_densityPrices, 4},
        {"Skarvel_evaluationDate", (DL_FUNC)&skarvel::evaluationDate, 0},
        {"Skarvel_forwardOptionPricer", (DL_FUNC)&Skarvel_forwardOptionPricer, 9},
        {"Skarvel_gridSurfaceValues", (DL_FUNC)&Skarvel_gridSurfaceValues, 3},
        {"Skarvel_hestonSLVDoubleTouchPricer", (DL_FUNC)&Skarvel_hestonSLVDoubleTouchPricer, 13},
        {"Skarvel_hestonSLVTouchPricer", (DL_FUNC)&Skarvel_hestonSLVTouchPricer, 13},
        {"Skarvel_monteCarloCalibrationTimes", (DL_FUNC)&Skarvel_monteCarloCalibrationTimes, 4},
        {"Skarvel_newCalibrationDensity", (DL_FUNC)&Skarvel_newCalibrationDensity, 6},
        {"Skarvel_savedLeverageValues", (DL_FUNC)&Skarvel_savedLeverageValues, 3},
        {"Skarvel_setEvaluationDate", (DL_FUNC)&skarvel::setEvaluationDate, 1},
        {"Skarvel_setOpenMPThreads", (DL_FUNC)&skarvel::setOpenMPThreads, 1},
        {"Skarvel_setTcpNoDelay", (DL_FUNC)&skarvel::setTcpNoDelay, 1},
        {"Skarvel_vocabularies", (DL_FUNC)&Skarvel_vocabularies, 0},
        {nullptr, nullptr, 0}};
}

// R finds this function by its name, R_init_ followed by the library's name, and calls it when the
// library is loaded.
extern "C" attribute_visible void R_init_Skarvel(DllInfo* dll) {
    // The null arguments are the tables for .C, .Fortran and .External, which this library does
    // not register.
    R_registerRoutines(dll, nullptr, callRoutines, nullptr, nullptr);
    R_useDynamicSymbols(dll, TRUE);
    // Installing the test at load time puts it in place before R can call a routine.
    skarvel::installInterruptTest();
}
