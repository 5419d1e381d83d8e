// What the two calibrated SLV models share: the market they are calibrated
// to, and the reading of their lazily calibrated leverage function.

#ifndef skarvel_models_slv_calibration_hpp
#define skarvel_models_slv_calibration_hpp

#include "market/shared_ptr.hpp"
#include <ql/errors.hpp>
#include <ql/handle.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>
#include "market/edge_value_local_vol_surface.hpp"
#include <limits>
#include <memory>

namespace skarvel {

    //! The local volatility to reproduce, the Heston model to extend and the
    //! mixing factor of its vol of variance.
    struct SLVCalibrationMarket {
        QuantLib::Handle<QuantLib::LocalVolTermStructure> localVol;
        QuantLib::Handle<QuantLib::HestonModel> hestonModel;
        QuantLib::Real mixingFactor;
    };

    //! The leverage function L(t, s) of a calibration model, calibrated on
    //! first use. A refusal by QuantLib (an end date the calibration cannot
    //! reach, a negative time) gives NaN, and a failed calibration is tried
    //! again on the next call; any other exception, such as an R error in a
    //! callback, goes on to the caller.
    template <class CalibrationModel>
    class LazyLeverage {
      public:
        explicit LazyLeverage(std::unique_ptr<CalibrationModel> model)
        : model_(std::move(model)) {}

        //! L(t, s), with the edge values beyond the calibrated range.
        double operator()(double t, double s) const {
            if (!surface_)
                surface_ = calibratedSurface();
            if (!surface_)
                return std::numeric_limits<double>::quiet_NaN();
            try {
                return surface_->localVol(t, s, true);
            } catch (const QuantLib::Error&) {
                return std::numeric_limits<double>::quiet_NaN();
            }
        }

        //! Whether the calibration has succeeded.
        bool calibrated() const { return surface_ != nullptr; }

        //! The calibrated surface, null before a calibration has succeeded.
        ext::shared_ptr<QuantLib::LocalVolTermStructure> surface() const {
            return surface_;
        }

      private:
        // QuantLib's calibrated leverage is a FixedLocalVolSurface; R and
        // whoever is handed this surface read it with its edge values.
        ext::shared_ptr<QuantLib::LocalVolTermStructure> calibratedSurface() const {
            try {
                return ext::make_shared<EdgeValueLocalVolSurface>(
                    ext::dynamic_pointer_cast<QuantLib::FixedLocalVolSurface>(
                        model_->leverageFunction()));
            } catch (const QuantLib::Error&) {
                return {};
            }
        }

        std::unique_ptr<CalibrationModel> model_;
        mutable ext::shared_ptr<QuantLib::LocalVolTermStructure> surface_;
    };
}

#endif
