#include "pricers/pricers.hpp"
#include "module/guard.hpp"
#include "market/fdm_scheme.hpp"
#include "market/heston_model.hpp"
#include "market/rfunction_term_structures.hpp"
#include "pricers/fd_grid.hpp"
#include "pricers/fd_heston_slv_barrier_engine.hpp"
#include "pricers/implied_vol.hpp"
#include "pricers/option_terms.hpp"

namespace skarvel {

    Rcpp::List hestonSLVBarrierPricer(
        QuantLib::Date referenceDate, double barrier, double rebate,
        const std::string& barrierType, double strike, const std::string& optionType,
        QuantLib::Date maturityDate, Rcpp::S4 hestonProcess, Rcpp::Function leverageFct,
        unsigned int tGrid, unsigned int xGrid, unsigned int vGrid,
        unsigned int dampingSteps, const std::string& fdmScheme) {
        return guardedEntry([&] {
            const auto exercise = boost::make_shared<QuantLib::EuropeanExercise>(maturityDate);
            const auto type = toOptionType(optionType);
            const auto payoff = boost::make_shared<QuantLib::PlainVanillaPayoff>(type, strike);
            const auto kind = toBarrierType(barrierType);
            QuantLib::BarrierOption option(kind, barrier, rebate, payoff, exercise);

            const auto leverage = boost::make_shared<LocalVolSurface>(referenceDate, leverageFct);
            const QuantLib::FdmSchemeDesc scheme = fdmSchemeFromName(fdmScheme);
            const auto market = slvMarketFromProcess(referenceDate, hestonProcess);

            checkFdGridSizes(xGrid, vGrid);
            option.setPricingEngine(boost::make_shared<FdHestonSLVBarrierEngine>(
                market.hestonModel, tGrid, xGrid, vGrid, dampingSteps, scheme, leverage,
                market.mixingFactor));

            const double value = option.NPV();
            const double delta = option.delta();
            const double gamma = option.gamma();
            const double theta = option.theta();

            const auto inversionModel = hestonModelFromProcess(referenceDate, hestonProcess);
            const double impliedVol =
                barrierImpliedVolatility(option, value, inversionModel->process());

            return Rcpp::List::create(
                Rcpp::Named("value") = value, Rcpp::Named("delta") = delta,
                Rcpp::Named("gamma") = gamma, Rcpp::Named("theta") = theta,
                Rcpp::Named("impliedVol") = impliedVol);
        });
    }
}
