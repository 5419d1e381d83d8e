// Finite-difference Heston barrier engine whose knock-ins carry the leverage
// function in every leg.

#ifndef skarvel_pricers_fd_heston_slv_barrier_engine_hpp
#define skarvel_pricers_fd_heston_slv_barrier_engine_hpp

#include "market/shared_ptr.hpp"
#include <ql/instruments/barrieroption.hpp>
#include <ql/methods/finitedifferences/solvers/fdmbackwardsolver.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/pricingengines/genericmodelengine.hpp>
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>

namespace skarvel {

    //! QuantLib's FdHestonBarrierEngine prices a knock-in as vanilla + rebate
    //! - knock-out, but builds its vanilla and rebate engines without the
    //! leverage function, so that under a leverage other than 1 its knock-ins
    //! are not priced under the SLV model. This engine solves knock-outs with
    //! FdHestonBarrierEngine and prices knock-ins by the same decomposition,
    //! on the same grids as QuantLib's, with the leverage in every leg.
    class FdHestonSLVBarrierEngine
        : public QuantLib::GenericModelEngine<QuantLib::HestonModel,
                                              QuantLib::BarrierOption::arguments,
                                              QuantLib::BarrierOption::results> {
      public:
        FdHestonSLVBarrierEngine(
            const ext::shared_ptr<QuantLib::HestonModel>& model,
            QuantLib::Size tGrid, QuantLib::Size xGrid, QuantLib::Size vGrid,
            QuantLib::Size dampingSteps, const QuantLib::FdmSchemeDesc& schemeDesc,
            ext::shared_ptr<QuantLib::LocalVolTermStructure> leverageFct,
            QuantLib::Real mixingFactor);

        void calculate() const override;

      private:
        const QuantLib::Size tGrid_, xGrid_, vGrid_, dampingSteps_;
        const QuantLib::FdmSchemeDesc schemeDesc_;
        const ext::shared_ptr<QuantLib::LocalVolTermStructure> leverageFct_;
        const QuantLib::Real mixingFactor_;
    };
}

#endif
