# Fixtures of the interrupt tests (test-interrupts.R), which also source this
# file in their child process.

# The inputs are numbers and tables, which reach QuantLib natively: nothing
# calls back into R, whose own interrupt checks would stop the computation.
interruptMarket <- function() {
    list(process = HestonProcess(spot = 100, r = 0.02, q = 0.01, kappa = 1, theta = 0.04,
                                 sigma = 0.3, rho = -0.5, v0 = 0.04),
         localVol = localVolFromGrid(c(0, 1, 2), c(50, 100, 150),
                                     matrix(c(0.25, 0.2, 0.22), 3, 3, byrow = TRUE)))
}

# Models whose calibrations take a few seconds (5 and 7 on one idle core of
# the development machine; a 51 x 51 grid over half a year took 0.2 s there,
# less than the test waits before it interrupts), to be interrupted and then
# calibrated.
moderateCalibrations <- function(market, day) {
    list(fokkerPlanck = function()
             HestonSLVFDMModel(day, day + 365, market$localVol, market$process,
                               HestonSLVFDMParams(xGrid = 101, vGrid = 101,
                                                  tMaxStepsPerYear = 400,
                                                  tMinStepsPerYear = 100)),
         monteCarlo = function()
             HestonSLVMCModel(day, day + 365, market$localVol, market$process,
                              HestonSLVMCParams(timeStepsPerYear = 365, nBins = 101,
                                                calibrationPaths = 2^15)))
}
