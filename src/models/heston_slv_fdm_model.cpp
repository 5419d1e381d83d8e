/*
 * Readies QuantLib's Fokker-Planck calibration: setting names become enumerators, the grid
 * parameters are checked and the model is built. The builder does not run the grid check itself,
 * so a caller has to do so before the model calibrates.
 */
#include "models/heston_slv_fdm_model.hpp"
#include "market/named_values.hpp"

namespace skarvel {

    using QuantLib::FdmHestonGreensFct;
    using QuantLib::FdmSquareRootFwdOp;

    namespace {
        // This table and the next each feed both the published vocabulary and the name lookup, so
        // an entry added here is listed and accepted at once.
        const NamedValue<FdmHestonGreensFct::Algorithm> greensAlgorithms[] = {
            {"Gaussian", FdmHestonGreensFct::Gaussian},
            {"ZeroCorrelation", FdmHestonGreensFct::ZeroCorrelation},
            {"SemiAnalytical", FdmHestonGreensFct::SemiAnalytical},
        };
        const NamedValue<FdmSquareRootFwdOp::TransformationType> transformations[] = {
            {"Plain", FdmSquareRootFwdOp::Plain},
            {"Power", FdmSquareRootFwdOp::Power},
            {"Log", FdmSquareRootFwdOp::Log},
        };
        // Shared by the vocabulary and the lookup, so that the two cannot word the same error
        // differently.
        constexpr const char* unknownGreensAlgorithm = "unknown Greens function type";
        constexpr const char* unknownTransformation = "unknown transformation type";
    }

    Vocabularies fokkerPlanckVocabularies() {
        return {{"greensAlgorithm", vocabularyOf(greensAlgorithms, unknownGreensAlgorithm)},
                {"transformationType", vocabularyOf(transformations, unknownTransformation)}};
    }

    FdmHestonGreensFct::Algorithm greensAlgorithmFromName(const std::string& name) {
        return valueNamed(greensAlgorithms, name, unknownGreensAlgorithm);
    }

    FdmSquareRootFwdOp::TransformationType transformationFromName(const std::string& name) {
        return valueNamed(transformations, name, unknownTransformation);
    }

    // These are lower bounds on three fields only: an xGrid of 2 passes and 1 is refused, while
    // the other parameters go unexamined.
    void checkFokkerPlanckGrid(const QuantLib::HestonSLVFokkerPlanckFdmParams& params) {
        // Smaller grids crash QuantLib's Fokker-Planck solver outright (a
        // 1-point variance grid with some settings only).
        if (params.xGrid < 2)
            refuseInput("xGrid must be at least 2: the Fokker-Planck calibration "
                        "needs a spot grid of 2 points or more");
        if (params.vGrid < 2)
            refuseInput("vGrid must be at least 2: the Fokker-Planck calibration "
                        "needs a variance grid of 2 points or more");
        // Without one, QuantLib never writes most of the leverage matrix.
        if (params.predictionCorretionSteps < 1)
            refuseInput("predictionCorrectionSteps must be at least 1: the Fokker-Planck "
                        "calibration computes the leverage in these steps");
    }

    // The caller owns the result. QuantLib's model is lazy: the costly solve waits until the
    // leverage function is first requested, so errors in it surface there and not here.
    std::unique_ptr<QuantLib::HestonSLVFDMModel>
    fokkerPlanckCalibrationModel(const SLVCalibrationMarket& market,
                                 const QuantLib::Date& endDate,
                                 const QuantLib::HestonSLVFokkerPlanckFdmParams& params,
                                 const std::shared_ptr<CalibrationDensity>& density) {
        // The density is shared with the caller, who can read it through the same pointer once the
        // model has calibrated.
        if (density)
            return std::make_unique<DensityKeepingHestonSLVFDMModel>(
                market.localVol, market.hestonModel, endDate, params, market.mixingFactor,
                density);
        // The logging flag and the empty list of mandatory dates precede the mixing factor in
        // QuantLib's constructor, so both must be given to reach it.
        const bool logging = false;
        return std::make_unique<QuantLib::HestonSLVFDMModel>(
            market.localVol, market.hestonModel, endDate, params, logging,
            std::vector<QuantLib::Date>(), market.mixingFactor);
    }
}
