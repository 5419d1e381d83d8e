// What the two calibrated SLV models share: the market they are calibrated
// to, and the reading of their lazily calibrated leverage function.

#ifndef skarvel_models_slv_calibration_hpp
#define skarvel_models_slv_calibration_hpp

#include <ql/errors.hpp>
#include <ql/handle.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>
#include <limits>

namespace skarvel {

    //! The local volatility to reproduce and the Heston model to extend.
    struct SLVCalibrationMarket {
        QuantLib::Handle<QuantLib::LocalVolTermStructure> localVol;
        QuantLib::Handle<QuantLib::HestonModel> hestonModel;
    };

    //! The R local volatility function sigma(t, s) as a surface, then the
    //! model of the HestonProcess object, both measured from referenceDate.
    SLVCalibrationMarket slvCalibrationMarket(const QuantLib::Date& referenceDate,
                                              Rcpp::Function localVol,
                                              const Rcpp::S4& hestonProcess);

    //! L(t, s), extrapolated beyond the calibrated range; the first call
    //! runs the calibration. A refusal by QuantLib (a negative time, an end
    //! date the calibration cannot reach) gives NaN and leaves the model
    //! uncalibrated; any other exception, such as an R error in a callback,
    //! goes on to the caller.
    template <class CalibrationModel>
    double leverageAt(const CalibrationModel& model, double t, double s) {
        try {
            return model.leverageFunction()->localVol(t, s, true);
        } catch (const QuantLib::Error&) {
            return std::numeric_limits<double>::quiet_NaN();
        }
    }
}

#endif
