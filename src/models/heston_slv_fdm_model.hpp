// The leverage function of the Heston SLV model, calibrated to a local
// volatility surface by QuantLib's Fokker-Planck finite differences.

#ifndef skarvel_models_heston_slv_fdm_model_hpp
#define skarvel_models_heston_slv_fdm_model_hpp

#include "models/slv_calibration.hpp"
#include <ql/time/date.hpp>

namespace QuantLib {
    class HestonSLVFDMModel;
}

namespace skarvel {

    //! Module class HestonSLVFDMModel: built from (reference date, end date,
    //! local volatility sigma(t, s), HestonProcess, HestonSLVFDMParams);
    //! calibrates on the first leverageFunction call.
    class HestonSLVFDMModel {
      public:
        HestonSLVFDMModel(QuantLib::Date referenceDate, QuantLib::Date endDate,
                          Rcpp::Function localVol, Rcpp::S4 hestonProcess,
                          Rcpp::S4 params);
        ~HestonSLVFDMModel();
        HestonSLVFDMModel(const HestonSLVFDMModel&) = delete;
        HestonSLVFDMModel& operator=(const HestonSLVFDMModel&) = delete;

        //! L(t, s), or NaN where QuantLib refuses.
        double leverageFunction(double t, double s) const;

        //! The calibrated leverage surface, null until calibrated.
        boost::shared_ptr<QuantLib::LocalVolTermStructure> calibratedLeverage() const {
            return leverage_.surface();
        }

      private:
        LazyLeverage<QuantLib::HestonSLVFDMModel> leverage_;
    };
}

#endif
