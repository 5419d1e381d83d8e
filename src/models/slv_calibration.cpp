/*
 * Assembles what an SLV calibration starts from: the R function becomes a local volatility surface
 * anchored at the reference date, while the process object supplies the Heston model and the
 * mixing factor, both read in one slvMarketFromProcess call.
 */
#include "models/slv_calibration.hpp"
#include "market/heston_model.hpp"
#include "market/rfunction_term_structures.hpp"

namespace skarvel {

    SLVCalibrationMarket slvCalibrationMarket(const QuantLib::Date& referenceDate,
                                              Rcpp::Function localVol,
                                              const Rcpp::S4& hestonProcess) {
        QuantLib::Handle<QuantLib::LocalVolTermStructure> surface(
            boost::make_shared<LocalVolSurface>(referenceDate, localVol,
                                              "local volatility"));
        const SLVMarket market = slvMarketFromProcess(referenceDate, hestonProcess);
        QuantLib::Handle<QuantLib::HestonModel> model(market.hestonModel);
        return {surface, model, market.mixingFactor};
    }
}
