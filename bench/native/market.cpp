#include "market.hpp"
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <algorithm>
#include <limits>

using namespace QuantLib;
using skarvel::FullRangeLocalVolTermStructure;

namespace skarvel_bench {

    GridSurface::GridSurface(const Date& referenceDate, std::vector<double> times,
                             std::vector<double> spots, const std::vector<double>& values)
    : FullRangeLocalVolTermStructure(referenceDate), times_(std::move(times)), spots_(std::move(spots)),
      values_(times_.size(), spots_.size()) {
        QL_REQUIRE(values.size() == times_.size() * spots_.size(),
                   "a table of " << values.size() << " values on " << times_.size()
                                 << " times by " << spots_.size() << " spots");
        for (Size j = 0; j < spots_.size(); ++j)
            for (Size i = 0; i < times_.size(); ++i)
                values_[i][j] = values[i + j * times_.size()];
        // A single node in a direction is a constant in it: doubled, as in R.
        if (times_.size() == 1) {
            times_.push_back(times_.front() + 1);
            Matrix doubled(2, spots_.size());
            std::copy(values_.row_begin(0), values_.row_end(0), doubled.row_begin(0));
            std::copy(values_.row_begin(0), values_.row_end(0), doubled.row_begin(1));
            values_ = doubled;
        }
        if (spots_.size() == 1) {
            spots_.push_back(spots_.front() + 1);
            Matrix doubled(times_.size(), 2);
            for (Size i = 0; i < times_.size(); ++i)
                doubled[i][0] = doubled[i][1] = values_[i][0];
            values_ = doubled;
        }
    }

    namespace {
        // The cell [nodes[k], nodes[k + 1]) holding x, the last one closed.
        Size cell(const std::vector<double>& nodes, double x) {
            const auto above = std::upper_bound(nodes.begin(), nodes.end(), x);
            const Size k = std::distance(nodes.begin(), above);
            return std::min(std::max(k, Size(1)), nodes.size() - 1) - 1;
        }
    }

    Volatility GridSurface::localVolImpl(Time t, Real s) const {
        t = std::min(std::max(t, times_.front()), times_.back());
        s = std::min(std::max(s, spots_.front()), spots_.back());
        const Size i = cell(times_, t), j = cell(spots_, s);
        const double u = (t - times_[i]) / (times_[i + 1] - times_[i]);
        const double w = (s - spots_[j]) / (spots_[j + 1] - spots_[j]);
        return (1 - u) * ((1 - w) * values_[i][j] + w * values_[i][j + 1]) +
               u * ((1 - w) * values_[i + 1][j] + w * values_[i + 1][j + 1]);
    }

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
        const auto process = ext::make_shared<HestonProcess>(
            flatCurve("r"), flatCurve("q"), spot, inputs.number("v0"), inputs.number("kappa"),
            inputs.number("theta"), inputs.number("sigma"), inputs.number("rho"),
            HestonProcess::QuadraticExponentialMartingale);
        return {ext::make_shared<HestonModel>(process), inputs.number("mixingFactor")};
    }

    ext::shared_ptr<GridSurface> gridFromInputs(const Date& referenceDate,
                                                const Inputs& inputs, const std::string& name) {
        return ext::make_shared<GridSurface>(referenceDate, inputs.numbers(name + "Times"),
                                             inputs.numbers(name + "Spots"),
                                             inputs.numbers(name + "Values"));
    }
}
