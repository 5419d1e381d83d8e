/*
 * Turns the named inputs into a Heston model on flat curves and into tabulated surfaces, and wraps
 * calibrated leverages for reading beyond their grid. The builders create new objects on each call
 * and keep nothing between calls.
 */
#include "market.hpp"
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <limits>

using namespace QuantLib;
using skarvel::FullRangeLocalVolTermStructure;

namespace skarvel_bench {

    // The cast yields null for any surface that is not a FixedLocalVolSurface, so the models'
    // leverage must be of that type.
    CalibratedLeverage::CalibratedLeverage(const ext::shared_ptr<LocalVolTermStructure>& leverage)
    : FullRangeLocalVolTermStructure(leverage->referenceDate()),
      leverage_(ext::dynamic_pointer_cast<FixedLocalVolSurface>(leverage)) {}

    Volatility CalibratedLeverage::localVolImpl(Time t, Real s) const {
        try {
            return leverage_.localVol(t, s, true);
        } catch (const Error&) {
            return std::numeric_limits<double>::quiet_NaN();
        }
    }

    Market marketFromInputs(const Date& referenceDate, const Inputs& inputs) {
        const auto flatCurve = [&](const std::string& rate) {
            return Handle<YieldTermStructure>(ext::make_shared<FlatForward>(
                referenceDate, inputs.number(rate), Actual365Fixed()));
        };
        const Handle<Quote> spot(ext::make_shared<SimpleQuote>(inputs.number("spot")));
        // The discretization matters when paths are simulated from this process. Finite-difference
        // engines do not use it.
        const auto process = ext::make_shared<HestonProcess>(
            flatCurve("r"), flatCurve("q"), spot, inputs.number("v0"), inputs.number("kappa"),
            inputs.number("theta"), inputs.number("sigma"), inputs.number("rho"),
            HestonProcess::QuadraticExponentialMartingale);
        return {ext::make_shared<HestonModel>(process), inputs.number("mixingFactor")};
    }

    ext::shared_ptr<skarvel::GridLocalVolSurface>
    gridFromInputs(const Date& referenceDate, const Inputs& inputs, const std::string& name) {
        // The name is a prefix: "leverage" reads leverageTimes, leverageSpots and leverageValues.
        return ext::make_shared<skarvel::GridLocalVolSurface>(
            referenceDate, inputs.numbers(name + "Times"), inputs.numbers(name + "Spots"),
            inputs.numbers(name + "Values"));
    }
}
