// The leverage function of the Heston SLV model, calibrated to a local
// volatility surface by QuantLib's Monte Carlo simulation.

#ifndef skarvel_models_heston_slv_mc_model_hpp
#define skarvel_models_heston_slv_mc_model_hpp

#include "models/slv_calibration.hpp"
#include <ql/time/date.hpp>

namespace QuantLib {
    class HestonSLVMCModel;
}

namespace skarvel {

    //! Module class HestonSLVMCModel: built from (reference date, end date,
    //! local volatility sigma(t, s), HestonProcess, HestonSLVMCParams);
    //! calibrates on the first leverageFunction call, with a fixed seed.
    class HestonSLVMCModel {
      public:
        HestonSLVMCModel(QuantLib::Date referenceDate, QuantLib::Date endDate,
                         Rcpp::Function localVol, Rcpp::S4 hestonProcess,
                         Rcpp::S4 params);
        ~HestonSLVMCModel();
        HestonSLVMCModel(const HestonSLVMCModel&) = delete;
        HestonSLVMCModel& operator=(const HestonSLVMCModel&) = delete;

        //! L(t, s), or NaN where QuantLib refuses.
        double leverageFunction(double t, double s) const;

        //! The calibrated leverage surface, null until calibrated.
        boost::shared_ptr<QuantLib::LocalVolTermStructure> calibratedLeverage() const {
            return leverage_.surface();
        }

      private:
        LazyLeverage<QuantLib::HestonSLVMCModel> leverage_;
    };
}

#endif
