// The Heston SLV model calibrated to a local volatility surface by
// QuantLib's Fokker-Planck finite differences.

#ifndef skarvel_models_heston_slv_fdm_model_hpp
#define skarvel_models_heston_slv_fdm_model_hpp

#include "models/calibration_density.hpp"
#include "market/named_values.hpp"
#include "models/slv_calibration.hpp"
#include <ql/experimental/models/hestonslvfdmmodel.hpp>
#include <memory>
#include <string>

namespace skarvel {

    //! The Green's function and transformation names, by setting.
    Vocabularies fokkerPlanckVocabularies();

    QuantLib::FdmHestonGreensFct::Algorithm greensAlgorithmFromName(const std::string& name);
    QuantLib::FdmSquareRootFwdOp::TransformationType
    transformationFromName(const std::string& name);

    //! Refuses the grids that crash QuantLib's Fokker-Planck solver and the
    //! settings that leave the leverage unwritten.
    void checkFokkerPlanckGrid(const QuantLib::HestonSLVFokkerPlanckFdmParams& params);

    //! The calibration model, not yet calibrated; one that keeps its
    //! density in `density` at the density's dates, if given.
    std::unique_ptr<QuantLib::HestonSLVFDMModel>
    fokkerPlanckCalibrationModel(const SLVCalibrationMarket& market,
                                 const QuantLib::Date& endDate,
                                 const QuantLib::HestonSLVFokkerPlanckFdmParams& params,
                                 const std::shared_ptr<CalibrationDensity>& density = {});
}

#endif
