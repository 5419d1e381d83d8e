/*
 * Samples a Heston model's local volatility into a fixed table. Black volatilities implied by the
 * model feed Dupire's formula, whose values are read at each time step over a spot grid belonging
 * to that step. The time grid sets both the density calculator's steps and the table's columns.
 */
#include "models/heston_local_vol_surface.hpp"
#include "market/edge_value_local_vol_surface.hpp"
#include <ql/methods/finitedifferences/meshers/fdm1dmesher.hpp>
#include <ql/methods/finitedifferences/utilities/localvolrndcalculator.hpp>
#include <ql/processes/hestonprocess.hpp>
#include <ql/termstructures/volatility/equityfx/fixedlocalvolsurface.hpp>
#include <ql/termstructures/volatility/equityfx/hestonblackvolsurface.hpp>
#include <ql/termstructures/volatility/equityfx/noexceptlocalvolsurface.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <ql/timegrid.hpp>
#include <algorithm>
#include <cmath>

namespace skarvel {

    namespace {

        constexpr double stepsPerYear = 52;

        // One step a week, truncated; a maturity within the first week gets
        // a single step at maturity rather than an empty table.
        QuantLib::Size weeklySteps(QuantLib::Time maturity) {
            // 91 days give 52 x 91 / 365 = 12.96, hence 12 steps each slightly longer than a week;
            // 5 days give 0.71, hence one step.
            const double weeks = stepsPerYear * maturity;
            return weeks >= 1 ? static_cast<QuantLib::Size>(weeks) : 1;
        }
    }

    ext::shared_ptr<QuantLib::TimeGrid>
    hestonLocalVolTimeGrid(const QuantLib::Date& referenceDate,
                           const QuantLib::Date& maturityDate) {
        const QuantLib::Time maturity =
            QuantLib::Actual365Fixed().yearFraction(referenceDate, maturityDate);
        return ext::make_shared<QuantLib::TimeGrid>(maturity, weeklySteps(maturity));
    }

    ext::shared_ptr<QuantLib::LocalVolTermStructure>
    tabulatedHestonLocalVol(const ext::shared_ptr<QuantLib::TimeGrid>& timeGrid,
                            const ext::shared_ptr<QuantLib::HestonModel>& hestonModel) {
        const QuantLib::Handle<QuantLib::HestonModel> model(hestonModel);
        const QuantLib::Handle<QuantLib::BlackVolTermStructure> blackVol(
            ext::make_shared<QuantLib::HestonBlackVolSurface>(model));
        const auto process = model->process();
        // Where Dupire's formula fails, the long-run volatility stands in.
        const auto dupire = ext::make_shared<QuantLib::NoExceptLocalVolSurface>(
            blackVol, process->riskFreeRate(), process->dividendYield(),
            process->s0(), std::sqrt(process->theta()));
        // Only the calculator's meshers are used below, for spot grids that follow the spread of
        // the density at each time.
        const QuantLib::LocalVolRNDCalculator density(
            process->s0().currentLink(), process->riskFreeRate().currentLink(),
            process->dividendYield().currentLink(), dupire, timeGrid);

        const QuantLib::Size steps = timeGrid->size() - 1;
        // The node at time 0 is dropped, so times[i] is node i + 1 of the grid: 13 nodes leave 12
        // columns.
        std::vector<QuantLib::Time> times(timeGrid->begin() + 1, timeGrid->end());
        std::vector<ext::shared_ptr<std::vector<QuantLib::Real>>> spots(steps);
        for (QuantLib::Size i = 0; i < steps; ++i) {
            // The mesher works in log-spot, while the local volatility and the final table take
            // spot levels, hence the exponential.
            const std::vector<QuantLib::Real>& x = density.mesher(times[i])->locations();
            spots[i] = ext::make_shared<std::vector<QuantLib::Real>>(x.size());
            std::transform(x.begin(), x.end(), spots[i]->begin(),
                           [](QuantLib::Real xj) { return std::exp(xj); });
        }

        // Rows are spot points and columns are times. The row count comes from the first step, so
        // the spot grids must all have that length.
        const auto localVols = ext::make_shared<QuantLib::Matrix>(spots.front()->size(), steps);
        // The last argument allows extrapolation, as the outer spot points can lie outside the
        // surface's range.
        for (QuantLib::Size i = 0; i < steps; ++i)
            for (QuantLib::Size j = 0; j < localVols->rows(); ++j)
                (*localVols)[j][i] = dupire->localVol(times[i], (*spots[i])[j], true);

        const auto& riskFree = process->riskFreeRate();
        return ext::make_shared<EdgeValueLocalVolSurface>(
            ext::make_shared<QuantLib::FixedLocalVolSurface>(
                riskFree->referenceDate(), times, spots, localVols,
                riskFree->dayCounter()));
    }
}
