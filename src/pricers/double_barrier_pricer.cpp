#include "pricers/pricers.hpp"
#include "module/guard.hpp"
#include "market/fdm_scheme.hpp"
#include "market/heston_model.hpp"
#include "market/rfunction_term_structures.hpp"
#include "pricers/fd_grid.hpp"
#include "pricers/option_terms.hpp"
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/experimental/finitedifferences/fdhestondoublebarrierengine.hpp>

namespace skarvel {

    Rcpp::List hestonSLVDoubleNoTouchBarrierPricer(
        QuantLib::Date referenceDate, double barrierLo, double barrierHi,
        double rebate, const std::string& barrierType, double strike,
        const std::string& optionType, const std::string& payoffType,
        QuantLib::Date maturityDate, Rcpp::S4 hestonProcess,
        Rcpp::Function leverageFct, unsigned int tGrid, unsigned int xGrid,
        unsigned int vGrid, unsigned int dampingSteps, const std::string& fdmScheme) {
        return guardedEntry([&] {
            const auto exercise = boost::make_shared<QuantLib::EuropeanExercise>(maturityDate);
            const auto payoff = toPayoff(optionType, payoffType, strike);
            const auto kind = toDoubleBarrierType(barrierType);
            QuantLib::DoubleBarrierOption option(kind, barrierLo, barrierHi, rebate, payoff,
                                                 exercise);

            const auto leverage = boost::make_shared<LocalVolSurface>(referenceDate, leverageFct);
            const QuantLib::FdmSchemeDesc scheme = fdmSchemeFromName(fdmScheme);
            const auto market = slvMarketFromProcess(referenceDate, hestonProcess);

            checkFdGridSizes(xGrid, vGrid);
            option.setPricingEngine(boost::make_shared<QuantLib::FdHestonDoubleBarrierEngine>(
                market.hestonModel, tGrid, xGrid, vGrid, dampingSteps, scheme, leverage,
                market.mixingFactor));

            return Rcpp::List::create(Rcpp::Named("value") = option.NPV());
        });
    }
}
