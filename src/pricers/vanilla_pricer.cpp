#include "pricers/pricers.hpp"
#include "market/fdm_scheme.hpp"
#include "market/heston_model.hpp"
#include "market/rfunction_term_structures.hpp"
#include "module/guard.hpp"
#include "pricers/fd_grid.hpp"
#include "pricers/option_terms.hpp"
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/vanilla/fdhestonvanillaengine.hpp>
#include <limits>

namespace skarvel {

    Rcpp::List hestonSLVOptionPricer(
        QuantLib::Date referenceDate, double strike, const std::string& optionType,
        const std::string& exerciseType, QuantLib::Date maturityDate,
        Rcpp::S4 hestonProcess, Rcpp::Function leverageFct, unsigned int tGrid,
        unsigned int xGrid, unsigned int vGrid, unsigned int dampingSteps,
        const std::string& fdmScheme) {
        return guardedEntry([&] {
            const auto exercise = toExercise(exerciseType, maturityDate);
            const auto type = toOptionType(optionType);
            const auto payoff = boost::make_shared<QuantLib::PlainVanillaPayoff>(type, strike);
            QuantLib::VanillaOption option(payoff, exercise);

            const auto leverage = boost::make_shared<LocalVolSurface>(referenceDate, leverageFct);
            const QuantLib::FdmSchemeDesc scheme = fdmSchemeFromName(fdmScheme);
            const auto market = slvMarketFromProcess(referenceDate, hestonProcess);
            const auto& model = market.hestonModel;

            checkFdGridSizes(xGrid, vGrid);
            option.setPricingEngine(boost::make_shared<QuantLib::FdHestonVanillaEngine>(
                model, tGrid, xGrid, vGrid, dampingSteps, scheme, leverage,
                market.mixingFactor));

            const double value = option.NPV();
            const double delta = option.delta();
            const double gamma = option.gamma();
            const double theta = option.theta();

            double impliedVol = std::numeric_limits<double>::quiet_NaN();
            try {
                const ImpliedVolSearch& search = vanillaImpliedVolSearch;
                impliedVol = option.impliedVolatility(
                    value, makeImpliedVolProcess(model->process()), search.accuracy,
                    search.maxEvaluations, search.minVol, search.maxVol);
            } catch (const QuantLib::Error&) {
            }

            return Rcpp::List::create(
                Rcpp::Named("value") = value, Rcpp::Named("delta") = delta,
                Rcpp::Named("gamma") = gamma, Rcpp::Named("theta") = theta,
                Rcpp::Named("impliedVol") = impliedVol);
        });
    }
}
