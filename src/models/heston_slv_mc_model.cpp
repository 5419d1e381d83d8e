#include "models/heston_slv_mc_model.hpp"
#include "models/slv_calibration.hpp"
#include "module/conversions.hpp"
#include <ql/experimental/models/hestonslvmcmodel.hpp>
#include <ql/models/marketmodels/browniangenerators/mtbrowniangenerator.hpp>
#include <ql/models/marketmodels/browniangenerators/sobolbrowniangenerator.hpp>

namespace skarvel {

    namespace {

        // Both generators start from the same fixed seed, so that equal
        // inputs calibrate to equal leverage functions.
        constexpr unsigned long calibrationSeed = 1234;

        boost::shared_ptr<QuantLib::BrownianGeneratorFactory> brownianGenerators(bool qmc) {
            if (qmc)
                return boost::make_shared<QuantLib::SobolBrownianGeneratorFactory>(
                    QuantLib::SobolBrownianGenerator::Diagonal, calibrationSeed,
                    QuantLib::SobolRsg::JoeKuoD7);
            return boost::make_shared<QuantLib::MTBrownianGeneratorFactory>(calibrationSeed);
        }

        std::unique_ptr<QuantLib::HestonSLVMCModel>
        calibrationModel(const QuantLib::Date& referenceDate, const QuantLib::Date& endDate,
                         Rcpp::Function localVol, const Rcpp::S4& hestonProcess,
                         const Rcpp::S4& params) {
            if (!isOfClass(params, "HestonSLVMCParams"))
                Rcpp::stop("Last parameter needs to be of type HestonSLVMCParams");
            const bool qmc = readSlot<bool>(params, "qmc");
            const QuantLib::Size timeStepsPerYear = readSlot<unsigned int>(params, "timeStepsPerYear");
            const QuantLib::Size nBins = readSlot<unsigned int>(params, "nBins");
            const QuantLib::Size calibrationPaths = readSlot<unsigned int>(params, "calibrationPaths");
            // No path at all crashes QuantLib's binning.
            if (calibrationPaths == 0)
                Rcpp::stop("calibrationPaths must be at least 1: the Monte Carlo "
                           "calibration needs a simulated path");

            const auto market = slvCalibrationMarket(referenceDate, localVol, hestonProcess);
            return std::make_unique<QuantLib::HestonSLVMCModel>(
                market.localVol, market.hestonModel, brownianGenerators(qmc), endDate,
                timeStepsPerYear, nBins, calibrationPaths, std::vector<QuantLib::Date>(),
                market.mixingFactor);
        }
    }

    HestonSLVMCModel::HestonSLVMCModel(QuantLib::Date referenceDate,
                                       QuantLib::Date endDate,
                                       Rcpp::Function localVol,
                                       Rcpp::S4 hestonProcess, Rcpp::S4 params)
    : leverage_(guardedEntry([&] {
          return calibrationModel(referenceDate, endDate, localVol, hestonProcess, params);
      })) {}

    HestonSLVMCModel::~HestonSLVMCModel() = default;

    double HestonSLVMCModel::leverageFunction(double t, double s) const {
        return leverage_(t, s);
    }
}
