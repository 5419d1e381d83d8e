// The joint density of spot and variance that QuantLib's Fokker-Planck
// calibration computes at every time step, kept around chosen dates as the
// density of the spot alone: from it, European options at any strike of those
// dates are one sum each (pricers/density_vanilla_pricer.hpp).

#ifndef skarvel_models_calibration_density_hpp
#define skarvel_models_calibration_density_hpp

#include "market/shared_ptr.hpp"
#include <ql/experimental/models/hestonslvfdmmodel.hpp>
#include <ql/time/date.hpp>
#include <memory>
#include <vector>

namespace skarvel {

    //! The density of x = log(spot) at one time step of the calibration, on
    //! its spot grid, with the discount factor and the forward of the
    //! model's curves.
    struct SpotDensitySlice {
        QuantLib::Time time;
        std::vector<QuantLib::Real> logSpots;
        //! the density in x at logSpots, integrated over the variance
        std::vector<QuantLib::Real> density;
        QuantLib::DiscountFactor discount;
        QuantLib::Real forward;
    };

    //! A date of the density: its time lies between the times of the slices
    //! `before` and `after` (the same slice if it is a time step's), at
    //! `weight` of the way from the first to the second.
    struct DensityDate {
        QuantLib::Date date;
        QuantLib::Time time;
        QuantLib::DiscountFactor discount;
        QuantLib::Real forward;
        std::size_t before, after;
        QuantLib::Real weight;
    };

    //! The dates at which a calibration is to keep its density, and the
    //! slices it kept around them. One calibration model fills it, once it
    //! has calibrated; a second model is refused.
    class CalibrationDensity {
      public:
        explicit CalibrationDensity(std::vector<QuantLib::Date> dates);

        const std::vector<QuantLib::Date>& dates() const { return dates_; }
        //! Marks the density as the one of a model; refuses a second one.
        void claim();
        void keep(std::vector<SpotDensitySlice> slices, std::vector<DensityDate> kept);
        //! The kept date `date`, or null if the calibration did not reach it.
        const DensityDate* keptAt(const QuantLib::Date& date) const;
        const std::vector<DensityDate>& kept() const { return kept_; }
        const SpotDensitySlice& slice(std::size_t i) const { return slices_[i]; }
        const std::vector<SpotDensitySlice>& slices() const { return slices_; }
        //! Bytes of the joint density that the calibration held at its peak:
        //! one slice of xGrid x vGrid doubles for every time step.
        std::size_t peakBytes() const { return peakBytes_; }
        void setPeakBytes(std::size_t bytes) { peakBytes_ = bytes; }

      private:
        std::vector<QuantLib::Date> dates_;
        std::vector<SpotDensitySlice> slices_;
        std::vector<DensityDate> kept_;
        bool claimed_ = false;
        std::size_t peakBytes_ = 0;
    };

    //! QuantLib's Fokker-Planck calibration with its density logged, which
    //! keeps the slices of the time steps on either side of each of the
    //! density's dates up to the end date, and then drops the log.
    //! QuantLib's own logEntries() would calibrate again; the entries are
    //! read here, once, when the calibration is done. The dates are not made
    //! mandatory dates of the calibration: QuantLib 1.29 appends them to its
    //! time steps as given and builds the leverage's surface on that vector,
    //! while its meshers follow the sorted, de-duplicated time grid, so a
    //! date inside the horizon fails ("dates must be sorted unique!"), one
    //! on a time step, as the end date, too ("need strikes for every time
    //! step"); only ascending dates after the end date pass, and they make
    //! the calibration longer. Bracketed by two time steps, the density
    //! prices within 0.006 vol points of the density on a time step.
    class DensityKeepingHestonSLVFDMModel : public QuantLib::HestonSLVFDMModel {
      public:
        DensityKeepingHestonSLVFDMModel(
            const QuantLib::Handle<QuantLib::LocalVolTermStructure>& localVol,
            const QuantLib::Handle<QuantLib::HestonModel>& hestonModel,
            const QuantLib::Date& endDate, const QuantLib::HestonSLVFokkerPlanckFdmParams& params,
            QuantLib::Real mixingFactor, std::shared_ptr<CalibrationDensity> density);

      protected:
        void performCalculations() const override;

      private:
        SpotDensitySlice sliceOf(const LogEntry& entry) const;
        std::shared_ptr<CalibrationDensity> density_;
    };
}

#endif
