// What the two calibrated SLV models share: the market they are calibrated
// to, and the reading of their lazily calibrated leverage function.

#ifndef skarvel_models_slv_calibration_hpp
#define skarvel_models_slv_calibration_hpp

#include "market/shared_ptr.hpp"
#include "market/input_error.hpp"
#include <ql/errors.hpp>
#include <ql/handle.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>
#include "market/edge_value_local_vol_surface.hpp"
#include <limits>
#include <memory>
#include <string>

namespace skarvel {

    //! The local volatility to reproduce, the Heston model to extend and the
    //! mixing factor of its vol of variance.
    struct SLVCalibrationMarket {
        QuantLib::Handle<QuantLib::LocalVolTermStructure> localVol;
        QuantLib::Handle<QuantLib::HestonModel> hestonModel;
        QuantLib::Real mixingFactor;
    };

    //! The leverage function L(t, s) of a calibration model, calibrated on
    //! first use. A calibration refused by QuantLib (an end date the
    //! calibration cannot reach, a surface queried outside its range) or by
    //! the library's own input checks (a local volatility that is not
    //! finite) keeps its message and is never run again: its inputs cannot
    //! change. One stopped by anything else (an R error in a callback, an
    //! interrupt) leaves the leverage uncalibrated, and the next call runs it
    //! again.
    template <class CalibrationModel>
    class LazyLeverage {
      public:
        explicit LazyLeverage(std::unique_ptr<CalibrationModel> model)
        : model_(std::move(model)) {}

        //! L(t, s), with the edge values beyond the calibrated range; NaN
        //! where QuantLib refuses the calibration or the point (a negative
        //! time). A refusal by the library's input checks is raised again.
        double operator()(double t, double s) const {
            if (!calibrate())
                return std::numeric_limits<double>::quiet_NaN();
            try {
                return surface_->localVol(t, s, true);
            } catch (const QuantLib::Error&) {
                return std::numeric_limits<double>::quiet_NaN();
            }
        }

        //! Calibrates unless done before; whether the calibration has
        //! succeeded. A refusal by the input checks is raised (each time).
        bool calibrate() const {
            if (surface_)
                return true;
            if (refused_) {
                if (refusedInput_)
                    throw InputError(refusal_);
                return false;
            }
            try {
                surface_ = ext::make_shared<EdgeValueLocalVolSurface>(
                    ext::dynamic_pointer_cast<QuantLib::FixedLocalVolSurface>(
                        model_->leverageFunction()));
            } catch (const QuantLib::Error& e) {
                refusal_ = e.what();
                refused_ = true;
                return false;
            } catch (const InputError& e) {
                refusal_ = e.what();
                refused_ = refusedInput_ = true;
                throw;
            }
            return true;
        }

        //! Whether the calibration has succeeded.
        bool calibrated() const { return surface_ != nullptr; }

        //! Whether the calibration was refused, and with which message.
        bool refused() const { return refused_; }
        const std::string& refusal() const { return refusal_; }

        //! The calibrated surface, null before a calibration has succeeded.
        //! QuantLib's calibrated leverage is a FixedLocalVolSurface; R and
        //! whoever is handed this surface read it with its edge values.
        ext::shared_ptr<QuantLib::LocalVolTermStructure> surface() const {
            return surface_;
        }

      private:
        std::unique_ptr<CalibrationModel> model_;
        mutable ext::shared_ptr<QuantLib::LocalVolTermStructure> surface_;
        mutable std::string refusal_;
        mutable bool refused_ = false, refusedInput_ = false;
    };
}

#endif
