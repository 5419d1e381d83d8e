// Brownian increments for QuantLib's Monte Carlo calibration, drawn where
// the user can interrupt: generating them is the calibration's only work
// that queries no curve or surface of the package's.

#ifndef skarvel_models_interruptible_brownian_generator_hpp
#define skarvel_models_interruptible_brownian_generator_hpp

#include "market/shared_ptr.hpp"
#include <ql/models/marketmodels/browniangenerator.hpp>

namespace skarvel {

    //! The generators of `factory`, each path and each step drawn by them a
    //! unit of work at which the computation can be interrupted
    //! (market/interruption.hpp). The numbers are theirs, unchanged.
    class InterruptibleBrownianGeneratorFactory : public QuantLib::BrownianGeneratorFactory {
      public:
        explicit InterruptibleBrownianGeneratorFactory(
            ext::shared_ptr<QuantLib::BrownianGeneratorFactory> factory);

        ext::shared_ptr<QuantLib::BrownianGenerator> create(QuantLib::Size factors,
                                                            QuantLib::Size steps) const override;

      private:
        ext::shared_ptr<QuantLib::BrownianGeneratorFactory> factory_;
    };
}

#endif
