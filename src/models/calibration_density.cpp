/*
 * Fills a shared CalibrationDensity with spot densities once a Heston stochastic local volatility
 * model has calibrated. The model claims the object on construction, and each run of
 * performCalculations calibrates first, then takes one of two paths. One solves for the density at
 * the requested dates from the finished leverage function; the other integrates the logged joint
 * densities over the variance direction and brackets each date between time steps. Both end in
 * keep(), which replaces what was held and marks the object filled.
 */
#include "models/calibration_density.hpp"
#include "market/input_error.hpp"
#include "models/pricer_density.hpp"
#include <ql/math/integrals/discreteintegrals.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/time/daycounter.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace skarvel {

    namespace {
        // A date whose time is this close to a time step's is on it.
        constexpr QuantLib::Time sameTime = 1e-10;
    }

    CurvesAt curvesAt(const QuantLib::HestonProcess& process, QuantLib::Time t) {
        const QuantLib::DiscountFactor discount = process.riskFreeRate()->discount(t);
        // The forward is spot times dividend discount over risk-free discount: 100 * 0.98 / 0.95
        // is about 103.16.
        return {discount, process.s0()->value() * process.dividendYield()->discount(t) / discount};
    }

    CalibrationDensity::CalibrationDensity(std::vector<QuantLib::Date> dates,
                                           DensitySource source, PricerDensityGrid grid)
    : dates_(std::move(dates)), source_(source), grid_(grid) {
        // Sorting first lets unique() remove every duplicate, so the times later derived from the
        // dates come out in ascending order.
        std::sort(dates_.begin(), dates_.end());
        dates_.erase(std::unique(dates_.begin(), dates_.end()), dates_.end());
    }

    void CalibrationDensity::claim() {
        if (claimed_)
            refuseInput("these calibration settings already keep the density of another "
                        "model: call keepDensity() on the settings for each model");
        claimed_ = true;
    }

    void CalibrationDensity::keep(std::vector<SpotDensitySlice> slices,
                                  std::vector<DensityDate> kept) {
        slices_ = std::move(slices);
        kept_ = std::move(kept);
        filled_ = true;
    }

    // The pointer leads into kept_, so the next keep() invalidates it. Null also results before
    // anything has been kept.
    const DensityDate* CalibrationDensity::keptAt(const QuantLib::Date& date) const {
        for (const auto& k : kept_)
            if (k.date == date)
                return &k;
        return nullptr;
    }

    DensityKeepingHestonSLVFDMModel::DensityKeepingHestonSLVFDMModel(
        const QuantLib::Handle<QuantLib::LocalVolTermStructure>& localVol,
        const QuantLib::Handle<QuantLib::HestonModel>& hestonModel,
        const QuantLib::Date& endDate, const QuantLib::HestonSLVFokkerPlanckFdmParams& params,
        QuantLib::Real mixingFactor, std::shared_ptr<CalibrationDensity> density)
    : QuantLib::HestonSLVFDMModel(localVol, hestonModel, endDate, params,
                                    density->source() == DensitySource::Calibration,
                                    std::vector<QuantLib::Date>(), mixingFactor),
      density_(std::move(density)) {
        // The base class is built first and reads the source through the parameter, which is then
        // moved from; from here on only density_ may be used. The transformation matters only when
        // the logged density is kept.
        if (density_->source() == DensitySource::Calibration &&
            params.trafoType == QuantLib::FdmSquareRootFwdOp::Power)
            refuseInput("the density can be kept under the \"Log\" or \"Plain\" "
                        "transformation, not \"Power\"");
        // Claimed last, so that settings refused above stay free for another model.
        density_->claim();
    }

    void DensityKeepingHestonSLVFDMModel::performCalculations() const {
        // Entries left from an earlier run would otherwise mix with those of this calibration. The
        // handler below clears them too, so a failed run leaves no partial log.
        logEntries_.clear();
        try {
            QuantLib::HestonSLVFDMModel::performCalculations();
        } catch (...) {
            logEntries_.clear();
            throw;
        }
        // Must follow the base calculation, which produces the leverage function and the log that
        // these two methods read.
        if (density_->source() == DensitySource::Model)
            keepModelDensity();
        else
            keepCalibrationDensity();
    }

    std::vector<std::pair<QuantLib::Date, QuantLib::Time>>
    DensityKeepingHestonSLVFDMModel::datesInHorizon() const {
        const auto& curve = hestonModel_->process()->riskFreeRate();
        const QuantLib::Date referenceDate = curve->referenceDate();
        std::vector<std::pair<QuantLib::Date, QuantLib::Time>> dated;
        // The reference date itself is excluded and the end date included. Times use the risk-free
        // curve's day counter.
        for (const auto& date : density_->dates())
            if (date > referenceDate && date <= endDate_)
                dated.emplace_back(date, curve->dayCounter().yearFraction(referenceDate, date));
        return dated;
    }

    void DensityKeepingHestonSLVFDMModel::keepModelDensity() const {
        const auto dated = datesInHorizon();
        std::vector<QuantLib::Time> times;
        for (const auto& d : dated)
            times.push_back(d.second);
        const auto start = std::chrono::steady_clock::now();
        PricerDensities solved{{}, 0};
        // With no date in the horizon the solve is skipped, and empty lists are still kept, which
        // marks the density as filled.
        if (!times.empty())
            solved = pricerSpotDensities(hestonModel_->process(), mixingFactor_,
                                         leverageFunction_, localVol_.currentLink(), times,
                                         density_->grid());
        std::vector<DensityDate> kept;
        // Each date has a slice of its own, so before and after are both i and the weight is 0.
        // This loop reads the slices and so has to come before they are moved away.
        for (std::size_t i = 0; i < dated.size(); ++i)
            kept.push_back(DensityDate{dated[i].first, times[i], solved.slices[i].discount,
                                       solved.slices[i].forward, i, i, 0.0});
        density_->keep(std::move(solved.slices), std::move(kept));
        density_->setPeakBytes(solved.peakBytes);
        density_->setSolveSeconds(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    void DensityKeepingHestonSLVFDMModel::keepCalibrationDensity() const {
        std::size_t peakBytes = 0;
        // Summed before the log is dropped. For example, 100 entries of 200 x 100 doubles make
        // 16,000,000 bytes.
        for (const auto& entry : logEntries_)
            peakBytes += entry.prob->size() * sizeof(QuantLib::Real);
        // The log's entries, in time order, one per time step after the
        // start; each date takes the entries on either side of it.
        const std::vector<const LogEntry*> entries = [this] {
            std::vector<const LogEntry*> e;
            for (const auto& entry : logEntries_)
                e.push_back(&entry);
            return e;
        }();
        std::vector<SpotDensitySlice> slices;
        // An entry's slice number, or entries.size() while it has none. Entries are integrated on
        // first use, and dates sharing a time step share its slice.
        std::vector<std::size_t> sliceOfEntry(entries.size(), entries.size());
        const auto keptSlice = [&](std::size_t i) {
            if (sliceOfEntry[i] == entries.size()) {
                sliceOfEntry[i] = slices.size();
                slices.push_back(sliceOf(*entries[i]));
            }
            return sliceOfEntry[i];
        };
        std::vector<DensityDate> kept;
        for (const auto& dated : datesInHorizon()) {
            const QuantLib::Date& date = dated.first;
            const QuantLib::Time t = dated.second;
            // Finds the first entry at or after the date, within the tolerance. With steps at 0.10
            // and 0.20, t = 0.16 gives j = 1, i = 0 and weight 0.6; t = 0.20 gives i = j = 1 and
            // weight 0.
            const auto after = std::find_if(entries.begin(), entries.end(),
                                            [t](const LogEntry* e) { return e->t > t - sameTime; });
            // A date past the last entry is left out, so keptAt() returns null for it.
            if (after == entries.end())
                continue;
            const std::size_t j = after - entries.begin();
            const bool onStep = std::fabs(entries[j]->t - t) < sameTime;
            // Before the first logged step there is no earlier entry to bracket the date, so it is
            // left out as well.
            if (!onStep && j == 0)
                continue;
            const std::size_t i = onStep ? j : j - 1;
            const QuantLib::Real weight =
                onStep ? 0.0 : (t - entries[i]->t) / (entries[j]->t - entries[i]->t);
            const CurvesAt curves = curvesAt(*hestonModel_->process(), t);
            // The discount and forward are those of the date's own time, not blends of the two
            // slices' values. Slices are referred to by index, which stays valid as the vector
            // grows.
            kept.push_back(DensityDate{date, t, curves.discount, curves.forward, keptSlice(i),
                                       keptSlice(j), weight});
        }
        // The pointers in entries dangle from here on; the slices hold their own data and survive.
        logEntries_.clear();
        density_->keep(std::move(slices), std::move(kept));
        density_->setPeakBytes(peakBytes);
    }

    SpotDensitySlice DensityKeepingHestonSLVFDMModel::sliceOf(const LogEntry& entry) const {
        // The joint density over (x, y): y is the variance, or its logarithm
        // under the "Log" transformation; either way the density integrates
        // to 1 over the mesher's locations, as QuantLib's calibration
        // integrates it. The spot's density is its integral over y.
        const auto& meshers = entry.mesher->getFdm1dMeshers();
        const std::vector<QuantLib::Real>& x = meshers[0]->locations();
        const std::vector<QuantLib::Real>& y = meshers[1]->locations();
        const QuantLib::Array yLocations(y.begin(), y.end());
        const QuantLib::Size nx = x.size(), ny = y.size();
        const QuantLib::Array& p = *entry.prob;
        QuantLib::Array overY(ny);
        std::vector<QuantLib::Real> density(nx);
        for (QuantLib::Size i = 0; i < nx; ++i) {
            // The log-spot index runs fastest in the flat array: with nx = 200, i = 3 and j = 2 is
            // element 403. The buffer overY is fully overwritten for each i.
            for (QuantLib::Size j = 0; j < ny; ++j)
                overY[j] = p[i + j * nx];
            density[i] = QuantLib::DiscreteSimpsonIntegral()(yLocations, overY);
        }
        const CurvesAt curves = curvesAt(*hestonModel_->process(), entry.t);
        // The log-spots are copied, since x refers to storage owned by the entry's mesher.
        return SpotDensitySlice{entry.t, x, std::move(density), curves.discount, curves.forward};
    }
}
