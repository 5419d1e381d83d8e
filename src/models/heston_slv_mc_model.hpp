// The Heston SLV model calibrated to a local volatility surface by
// QuantLib's Monte Carlo simulation.

#ifndef skarvel_models_heston_slv_mc_model_hpp
#define skarvel_models_heston_slv_mc_model_hpp

#include "models/slv_calibration.hpp"
#include <ql/experimental/models/hestonslvmcmodel.hpp>
#include <memory>
#include <vector>

namespace skarvel {

    //! The simulation settings of the calibration.
    struct MonteCarloCalibrationSettings {
        bool qmc; //!< Sobol numbers, else Mersenne-Twister
        QuantLib::Size timeStepsPerYear, nBins, calibrationPaths;
        std::vector<QuantLib::Date> mandatoryDates; //!< nodes of the time grid
    };

    //! The nodes of the time grid the calibration simulates on, as QuantLib
    //! builds it from the end and mandatory times (year fractions) and the
    //! steps a year: the end and mandatory times and, between them, steps as
    //! even as the count allows.
    std::vector<QuantLib::Time>
    monteCarloCalibrationTimes(QuantLib::Time endTime, QuantLib::Size timeStepsPerYear,
                               const std::vector<QuantLib::Time>& mandatoryTimes);

    //! Refuses the settings that crash QuantLib's calibration.
    void checkMonteCarloSettings(const MonteCarloCalibrationSettings& settings);

    //! The calibration model, not yet calibrated; its random numbers start
    //! from a fixed seed, so that equal inputs calibrate to equal leverages.
    std::unique_ptr<QuantLib::HestonSLVMCModel>
    monteCarloCalibrationModel(const SLVCalibrationMarket& market,
                               const QuantLib::Date& endDate,
                               const MonteCarloCalibrationSettings& settings);
}

#endif
