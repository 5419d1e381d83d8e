/*
 * Sets up QuantLib's Monte Carlo calibration: a seeded generator factory is chosen, wrapped so
 * that draws can be interrupted, and handed to the model. The time grid is also rebuilt separately
 * from year fractions, and has to stay in step with QuantLib's own.
 */
#include "models/heston_slv_mc_model.hpp"
#include "market/input_error.hpp"
#include "models/interruptible_brownian_generator.hpp"
#include <ql/models/marketmodels/browniangenerators/mtbrowniangenerator.hpp>
#include <ql/models/marketmodels/browniangenerators/sobolbrowniangenerator.hpp>
#include <ql/timegrid.hpp>
#include <algorithm>

namespace skarvel {

    namespace {

        constexpr unsigned long calibrationSeed = 1234;

        // The Sobol ordering and direction integers shape the numbers as much as the seed does, so
        // changing any of them changes the calibrated leverages.
        ext::shared_ptr<QuantLib::BrownianGeneratorFactory> brownianGenerators(bool qmc) {
            if (qmc)
                return ext::make_shared<QuantLib::SobolBrownianGeneratorFactory>(
                    QuantLib::SobolBrownianGenerator::Diagonal, calibrationSeed,
                    QuantLib::SobolRsg::JoeKuoD7);
            return ext::make_shared<QuantLib::MTBrownianGeneratorFactory>(calibrationSeed);
        }
    }

    void checkMonteCarloSettings(const MonteCarloCalibrationSettings& settings) {
        // No path at all crashes QuantLib's binning.
        if (settings.calibrationPaths == 0)
            refuseInput("calibrationPaths must be at least 1: the Monte Carlo "
                        "calibration needs a simulated path");
    }

    std::vector<QuantLib::Time>
    monteCarloCalibrationTimes(QuantLib::Time endTime, QuantLib::Size timeStepsPerYear,
                               const std::vector<QuantLib::Time>& mandatoryTimes) {
        // HestonSLVMCModel's own construction: the mandatory times, then the
        // end, with at least two steps.
        std::vector<QuantLib::Time> times(mandatoryTimes);
        // Appending is enough, since TimeGrid sorts its times and merges duplicates; a mandatory
        // time beyond the end would become the last node.
        times.push_back(endTime);
        // The product is truncated: 0.5 years at 365 steps a year ask for 182, and 0.01 years at
        // 100 are raised from 1 to 2. Rounding between mandatory times can make the final count
        // differ.
        const QuantLib::TimeGrid grid(
            times.begin(), times.end(),
            std::max(QuantLib::Size(2), QuantLib::Size(endTime * timeStepsPerYear)));
        return {grid.begin(), grid.end()};
    }

    std::unique_ptr<QuantLib::HestonSLVMCModel>
    monteCarloCalibrationModel(const SLVCalibrationMarket& market,
                               const QuantLib::Date& endDate,
                               const MonteCarloCalibrationSettings& settings) {
        // Steps a year, bins and paths share one integer type, so swapping them would still
        // compile.
        return std::make_unique<QuantLib::HestonSLVMCModel>(
            market.localVol, market.hestonModel,
            ext::make_shared<InterruptibleBrownianGeneratorFactory>(
                brownianGenerators(settings.qmc)),
            endDate,
            settings.timeStepsPerYear, settings.nBins, settings.calibrationPaths,
            settings.mandatoryDates, market.mixingFactor);
    }
}
