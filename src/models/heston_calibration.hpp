// The Heston parameters that reprice a set of implied volatility quotes:
// QuantLib's Heston model helpers priced by its analytic engine, fitted by
// Levenberg-Marquardt.

#ifndef skarvel_models_heston_calibration_hpp
#define skarvel_models_heston_calibration_hpp

#include "market/shared_ptr.hpp"
#include <ql/math/optimization/endcriteria.hpp>
#include <ql/models/calibrationhelper.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <array>
#include <vector>

namespace skarvel {

    //! A European option quoted `days` after the curves' reference date.
    struct HestonCalibrationQuote {
        QuantLib::Natural days;
        QuantLib::Real strike;
        QuantLib::Volatility impliedVol;
        QuantLib::Real weight;
    };

    //! Each array runs in the order of QuantLib's HestonModel parameters:
    //! theta, kappa, sigma, rho, v0.
    struct HestonCalibrationSettings {
        std::array<QuantLib::Real, 5> lower, upper;
        std::array<bool, 5> fixed;
        QuantLib::BlackCalibrationHelper::CalibrationErrorType errorType;
        QuantLib::Size maxEvaluations;
    };

    struct HestonCalibrationResult {
        //! Black volatility of each quote's model price; NaN where the price
        //! has none.
        std::vector<QuantLib::Volatility> modelVols;
        QuantLib::EndCriteria::Type endCriteria;
        QuantLib::Integer evaluations;
    };

    //! Fits the parameters of `model`, from its current values, to the
    //! quotes, priced with the spot and curves of its process. The out-of-
    //! the-money option of each quote is priced, as QuantLib's helper does.
    HestonCalibrationResult
    calibrateHestonModel(const ext::shared_ptr<QuantLib::HestonModel>& model,
                         const std::vector<HestonCalibrationQuote>& quotes,
                         const HestonCalibrationSettings& settings);
}

#endif
