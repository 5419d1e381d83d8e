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

    //! What the SLV models and pricers take from a HestonProcess object: its
    //! Heston model and the mixing factor that scales the vol of variance of
    //! the SLV dynamics.
    struct SLVMarket {
        boost::shared_ptr<QuantLib::HestonModel> hestonModel;
        QuantLib::Real mixingFactor;
    };

    //! The Heston model of the object, then its slot "mixingFactor", read
    //! only if the object has it (1 otherwise) and refused unless in (0, 1].
    SLVMarket slvMarketFromProcess(const QuantLib::Date& referenceDate,
                                   const Rcpp::S4& process);
}

#endif
