// An optimization method whose minimization the user can interrupt between
// two cost evaluations (market/interruption.hpp), for QuantLib calibrations
// that query nothing of the package's while they iterate.

#ifndef skarvel_market_interruptible_optimization_hpp
#define skarvel_market_interruptible_optimization_hpp

#include "market/shared_ptr.hpp"
#include <ql/math/optimization/method.hpp>

namespace skarvel {

    //! Minimizes as `method` does, checking for an interrupt before every
    //! evaluation of the cost function or its derivatives.
    class InterruptibleOptimizationMethod : public QuantLib::OptimizationMethod {
      public:
        explicit InterruptibleOptimizationMethod(
            ext::shared_ptr<QuantLib::OptimizationMethod> method);

        //! The problem's current and function values as `method` leaves them.
        QuantLib::EndCriteria::Type minimize(QuantLib::Problem& problem,
                                             const QuantLib::EndCriteria& endCriteria) override;

      private:
        ext::shared_ptr<QuantLib::OptimizationMethod> method_;
    };
}

#endif
