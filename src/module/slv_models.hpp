// The module classes HestonSLVFDMModel and HestonSLVMCModel: built from
// (reference date, end date, local volatility sigma(t, s), HestonProcess,
// settings); each owns a QuantLib calibration model and calibrates on the
// first leverageFunction call. Every instance is registered while it lives
// (adapters/instance_registry.hpp), so that a method call or a routine follows
// only live instances; a calibrated one also as data, so that its leverage
// can reach QuantLib natively (adapters/data_inputs.hpp). An instance not
// calibrated yet is not data: a function standing for it is called back in
// R, which calibrates it and reports a refusal.

#ifndef skarvel_module_slv_models_hpp
#define skarvel_module_slv_models_hpp

#include "models/heston_slv_fdm_model.hpp"
#include "models/heston_slv_mc_model.hpp"
#include "interop/guard.hpp"
#include "adapters/instance_registry.hpp"
#include <memory>
#include <string>

namespace skarvel {

    //! A module class of a calibrated model; `Calibration` builds the
    //! QuantLib model from the constructor's arguments.
    template <class Calibration>
    class CalibratedSLVModel {
      public:
        CalibratedSLVModel(QuantLib::Date referenceDate, QuantLib::Date endDate,
                           Rcpp::Function localVol, Rcpp::S4 hestonProcess,
                           Rcpp::S4 params)
        : leverage_(std::make_shared<Leverage>(guardedEntry([&] {
              return Calibration::build(referenceDate, endDate, localVol, hestonProcess,
                                        params);
          }))) {
            registerInstance(this, calibratedModelKind, InstanceSurface());
        }
        ~CalibratedSLVModel() { unregisterInstance(this); }
        CalibratedSLVModel(const CalibratedSLVModel&) = delete;
        CalibratedSLVModel& operator=(const CalibratedSLVModel&) = delete;

        //! L(t, s), or NaN where QuantLib refuses.
        double leverageFunction(double t, double s) const {
            requireLiveInstance(this);
            calibrate();
            return (*leverage_)(t, s);
        }

        //! Calibrates unless the calibration has succeeded or was refused
        //! before; whether it has succeeded. Calibrating calls R, so it runs
        //! under the entry guard; once calibrated, L is read natively, pays
        //! no guard, and reaches QuantLib as data (adapters/data_inputs.hpp).
        bool calibrate() const {
            if (leverage_->calibrated())
                return true;
            const bool done = guardedEntry([&] { return leverage_->calibrate(); });
            if (done)
                registerInstance(this, calibratedModelKind,
                                 [leverage = leverage_](double t, double s) {
                                     return (*leverage)(t, s);
                                 });
            return done;
        }

        //! QuantLib's message if it refused the calibration, else empty.
        const std::string& refusal() const { return leverage_->refusal(); }
        bool refused() const { return leverage_->refused(); }

        //! The calibrated leverage surface, null until calibrated.
        ext::shared_ptr<QuantLib::LocalVolTermStructure> calibratedLeverage() const {
            return leverage_->surface();
        }

      private:
        using Leverage = LazyLeverage<typename Calibration::Model>;
        std::shared_ptr<const Leverage> leverage_;
    };

    struct FokkerPlanckCalibration {
        using Model = QuantLib::HestonSLVFDMModel;
        static std::unique_ptr<Model> build(const QuantLib::Date& referenceDate,
                                            const QuantLib::Date& endDate,
                                            const Rcpp::Function& localVol,
                                            const Rcpp::S4& hestonProcess,
                                            const Rcpp::S4& params);
    };

    struct MonteCarloCalibration {
        using Model = QuantLib::HestonSLVMCModel;
        static std::unique_ptr<Model> build(const QuantLib::Date& referenceDate,
                                            const QuantLib::Date& endDate,
                                            const Rcpp::Function& localVol,
                                            const Rcpp::S4& hestonProcess,
                                            const Rcpp::S4& params);
    };

    using HestonSLVFDMModel = CalibratedSLVModel<FokkerPlanckCalibration>;
    using HestonSLVMCModel = CalibratedSLVModel<MonteCarloCalibration>;
}

#endif
