#include "models/heston_slv_fdm_model.hpp"
#include "models/slv_calibration.hpp"
#include "market/fdm_scheme.hpp"
#include "module/conversions.hpp"
#include "module/named_values.hpp"
#include <ql/experimental/models/hestonslvfdmmodel.hpp>

namespace skarvel {

    namespace {

        using QuantLib::FdmHestonGreensFct;
        using QuantLib::FdmSquareRootFwdOp;

        FdmHestonGreensFct::Algorithm greensAlgorithmFromName(const std::string& name) {
            static const NamedValue<FdmHestonGreensFct::Algorithm> algorithms[] = {
                {"Gaussian", FdmHestonGreensFct::Gaussian},
                {"ZeroCorrelation", FdmHestonGreensFct::ZeroCorrelation},
                {"SemiAnalytical", FdmHestonGreensFct::SemiAnalytical},
            };
            return valueNamed(algorithms, name, "unknown Greens function type");
        }

        FdmSquareRootFwdOp::TransformationType
        transformationFromName(const std::string& name) {
            static const NamedValue<FdmSquareRootFwdOp::TransformationType>
                transformations[] = {
                    {"Plain", FdmSquareRootFwdOp::Plain},
                    {"Power", FdmSquareRootFwdOp::Power},
                    {"Log", FdmSquareRootFwdOp::Log},
                };
            return valueNamed(transformations, name, "unknown transformation type");
        }

        // The slots of a HestonSLVFDMParams object, read in the order they
        // are declared: the three names first, then the numbers.
        QuantLib::HestonSLVFokkerPlanckFdmParams fokkerPlanckParams(const Rcpp::S4& params) {
            if (!isOfClass(params, "HestonSLVFDMParams"))
                Rcpp::stop("Last parameter needs to be of type HestonSLVFDMParams");
            const auto greensAlgorithm =
                greensAlgorithmFromName(readSlot<std::string>(params, "greensAlgorithm"));
            const auto transformation =
                transformationFromName(readSlot<std::string>(params, "transformationType"));
            const auto scheme = fdmSchemeFromName(readSlot<std::string>(params, "fdmSchemeType"));

            // A braced list is evaluated left to right, so the slots are read
            // in field order. No Rannacher steps: implicit Euler only for
            // QuantLib's first two time steps.
            const QuantLib::Size nRannacherTimeSteps = 0;
            return {readSlot<unsigned int>(params, "xGrid"),
                    readSlot<unsigned int>(params, "vGrid"),
                    readSlot<unsigned int>(params, "tMaxStepsPerYear"),
                    readSlot<unsigned int>(params, "tMinStepsPerYear"),
                    readSlot<double>(params, "tStepNumberDecay"),
                    nRannacherTimeSteps,
                    readSlot<unsigned int>(params, "predictionCorrectionSteps"),
                    readSlot<double>(params, "x0Density"),
                    readSlot<double>(params, "localVolEpsProb"),
                    readSlot<unsigned int>(params, "maxIntegrationIterations"),
                    readSlot<double>(params, "vLowerEps"),
                    readSlot<double>(params, "vUpperEps"),
                    readSlot<double>(params, "vMin"),
                    readSlot<double>(params, "v0Density"),
                    readSlot<double>(params, "vLowerBoundDensity"),
                    readSlot<double>(params, "vUpperBoundDensity"),
                    readSlot<double>(params, "leverageFctPropEps"),
                    greensAlgorithm,
                    transformation,
                    scheme};
        }

        std::unique_ptr<QuantLib::HestonSLVFDMModel>
        calibrationModel(const QuantLib::Date& referenceDate, const QuantLib::Date& endDate,
                         Rcpp::Function localVol, const Rcpp::S4& hestonProcess,
                         const Rcpp::S4& params) {
            const auto fdmParams = fokkerPlanckParams(params);
            // Smaller grids crash QuantLib's Fokker-Planck solver outright (a
            // 1-point variance grid with some settings only).
            if (fdmParams.xGrid < 2)
                Rcpp::stop("xGrid must be at least 2: the Fokker-Planck calibration "
                           "needs a spot grid of 2 points or more");
            if (fdmParams.vGrid < 2)
                Rcpp::stop("vGrid must be at least 2: the Fokker-Planck calibration "
                           "needs a variance grid of 2 points or more");
            // Without one, QuantLib never writes most of the leverage matrix.
            if (fdmParams.predictionCorretionSteps < 1)
                Rcpp::stop("predictionCorrectionSteps must be at least 1: the Fokker-Planck "
                           "calibration computes the leverage in these steps");
            const auto market = slvCalibrationMarket(referenceDate, localVol, hestonProcess);
            const bool logging = false;
            return std::make_unique<QuantLib::HestonSLVFDMModel>(
                market.localVol, market.hestonModel, endDate, fdmParams, logging,
                std::vector<QuantLib::Date>(), market.mixingFactor);
        }
    }

    HestonSLVFDMModel::HestonSLVFDMModel(QuantLib::Date referenceDate,
                                         QuantLib::Date endDate,
                                         Rcpp::Function localVol,
                                         Rcpp::S4 hestonProcess, Rcpp::S4 params)
    : leverage_(guardedEntry([&] {
          return calibrationModel(referenceDate, endDate, localVol, hestonProcess, params);
      })) {}

    HestonSLVFDMModel::~HestonSLVFDMModel() = default;

    double HestonSLVFDMModel::leverageFunction(double t, double s) const {
        return leverage_(t, s);
    }
}
