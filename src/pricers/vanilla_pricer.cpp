#include "pricers/fd_grid.hpp"
#include "pricers/option_terms.hpp"
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/vanilla/fdhestonvanillaengine.hpp>

namespace skarvel {

    OptionResults priceVanillaOption(
        const ext::shared_ptr<QuantLib::StrikedTypePayoff>& payoff,
        const ext::shared_ptr<QuantLib::Exercise>& exercise, const SLVMarket& market,
        const ext::shared_ptr<QuantLib::LocalVolTermStructure>& leverage,
        const FdSettings& fd) {
        QuantLib::VanillaOption option(payoff, exercise);
        option.setPricingEngine(
            makeFdHestonEngine<QuantLib::FdHestonVanillaEngine>(market, leverage, fd));

        OptionResults results = valueAndGreeks(option);
        try {
            const ImpliedVolSearch& search = vanillaImpliedVolSearch;
            results.impliedVol = option.impliedVolatility(
                results.value, makeImpliedVolProcess(market.hestonModel->process()),
                search.accuracy, search.maxEvaluations, search.minVol, search.maxVol);
        } catch (const QuantLib::Error&) {
        }
        return results;
    }
}
