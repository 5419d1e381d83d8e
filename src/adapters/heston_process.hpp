// The Heston model described by an R object of S4 class HestonProcess.

#ifndef skarvel_adapters_heston_process_hpp
#define skarvel_adapters_heston_process_hpp

#include "market/heston_model.hpp"
#include "models/slv_calibration.hpp"

namespace skarvel {

    //! Refuses an S4 object that is not a HestonProcess, as every reader of
    //! one does first.
    void checkHestonProcessClass(const Rcpp::S4& process);

    //! A new Heston model whose rate curves are the object's functions r(t)
    //! and q(t) (adapters/data_inputs.hpp), with times measured from
    //! referenceDate.
    ext::shared_ptr<QuantLib::HestonModel>
    hestonModelFromProcess(const QuantLib::Date& referenceDate,
                           const Rcpp::S4& process);

    //! The Heston model of the object, then its slot "mixingFactor", read
    //! only if the object has it (1 otherwise) and refused unless in (0, 1].
    SLVMarket slvMarketFromProcess(const QuantLib::Date& referenceDate,
                                   const Rcpp::S4& process);

    //! The local volatility function sigma(t, s) as a surface, then the
    //! model and mixing factor of the HestonProcess object, both measured
    //! from referenceDate.
    SLVCalibrationMarket slvCalibrationMarket(const QuantLib::Date& referenceDate,
                                              const Rcpp::Function& localVol,
                                              const Rcpp::S4& hestonProcess);
}

#endif
