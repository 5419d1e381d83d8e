#include "models/heston_slv_mc_model.hpp"
#include "market/input_error.hpp"
#include "models/interruptible_brownian_generator.hpp"
#include <ql/models/marketmodels/browniangenerators/mtbrowniangenerator.hpp>
#include <ql/models/marketmodels/browniangenerators/sobolbrowniangenerator.hpp>

namespace skarvel {

    namespace {

        constexpr unsigned long calibrationSeed = 1234;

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

    std::unique_ptr<QuantLib::HestonSLVMCModel>
    monteCarloCalibrationModel(const SLVCalibrationMarket& market,
                               const QuantLib::Date& endDate,
                               const MonteCarloCalibrationSettings& settings) {
        return std::make_unique<QuantLib::HestonSLVMCModel>(
            market.localVol, market.hestonModel,
            ext::make_shared<InterruptibleBrownianGeneratorFactory>(
                brownianGenerators(settings.qmc)),
            endDate,
            settings.timeStepsPerYear, settings.nBins, settings.calibrationPaths,
            std::vector<QuantLib::Date>(), market.mixingFactor);
    }
}
