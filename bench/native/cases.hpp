// The computations of the native baseline, each building the QuantLib
// objects that the package's pricer or model builds for the same terms
// (src/pricers, src/models), with native curves and surfaces.

#ifndef skarvel_bench_cases_hpp
#define skarvel_bench_cases_hpp

#include "inputs.hpp"
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>
#include <functional>
#include <string>
#include <vector>

namespace skarvel_bench {

    //! What a case needs: the inputs, the reference date they give, and the
    //! calibrated leverage, calibrated before the clock runs by the cases
    //! that price with it.
    class Context {
      public:
        explicit Context(const Inputs& inputs);
        const Inputs& inputs;
        const QuantLib::Date referenceDate;
        //! The leverage of the Monte Carlo model calibrated over the long
        //! horizon, as the pricers read a model given as their leverage.
        QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure> calibratedLeverage() const;

      private:
        mutable QuantLib::ext::shared_ptr<QuantLib::LocalVolTermStructure> calibrated_;
    };

    struct Case {
        std::function<std::vector<double>(const Context&)> compute;
        //! Work done before the clock runs.
        std::function<void(const Context&)> prepare;
    };

    //! The case of that name; an error for a name the baseline does not know.
    const Case& caseNamed(const std::string& name);
}

#endif
