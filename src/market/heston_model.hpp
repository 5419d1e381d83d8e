// The Heston model described by an R object of S4 class HestonProcess.

#ifndef skarvel_market_heston_model_hpp
#define skarvel_market_heston_model_hpp

#include <ql/models/equity/hestonmodel.hpp>

namespace skarvel {

    //! A new Heston model whose rate curves call the object's R functions
    //! r(t) and q(t), with times measured from referenceDate.
    boost::shared_ptr<QuantLib::HestonModel>
    hestonModelFromProcess(const QuantLib::Date& referenceDate,
                           const Rcpp::S4& process);
}

#endif
