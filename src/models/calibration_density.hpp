// The density of the spot of a Fokker-Planck calibrated model, kept at chosen
// dates: from it, European options at any strike of those dates are one sum
// each (pricers/density_vanilla_pricer.hpp). Either the model's own density,
// carried forward by the transposed steps of its finite-difference pricer
// once the calibration is done (models/pricer_density.hpp), or the joint
// density of spot and variance that QuantLib's Fokker-Planck calibration
// computes at every time step, integrated over the variance.

#ifndef skarvel_models_calibration_density_hpp
#define skarvel_models_calibration_density_hpp

#include "market/shared_ptr.hpp"
#include <ql/experimental/models/hestonslvfdmmodel.hpp>
#include <ql/processes/hestonprocess.hpp>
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

    //! The discount factor and the forward of a process's curves at a time.
    struct CurvesAt {
        QuantLib::DiscountFactor discount;
        QuantLib::Real forward;
    };
    CurvesAt curvesAt(const QuantLib::HestonProcess& process, QuantLib::Time t);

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

    //! Whose density is kept: the calibrated model's (as its
    //! finite-difference pricer prices it) or the calibration's own.
    enum class DensitySource { Model, Calibration };

    //! The grid of the model's density, as the finite-difference pricer's
    //! (log-spot points, variance points, time steps a year), and the
    //! threads its solves may run on.
    struct PricerDensityGrid {
        QuantLib::Size xGrid, vGrid;
        QuantLib::Real tGridPerYear;
        QuantLib::Size threads;
    };

    //! The dates at which a calibration is to keep its density, and the
    //! slices it kept around them. One calibration model fills it, once it
    //! has calibrated; a second model is refused.
    class CalibrationDensity {
      public:
        CalibrationDensity(std::vector<QuantLib::Date> dates, DensitySource source,
                           PricerDensityGrid grid);

        const std::vector<QuantLib::Date>& dates() const { return dates_; }
        DensitySource source() const { return source_; }
        const PricerDensityGrid& grid() const { return grid_; }
        //! Marks the density as the one of a model; refuses a second one.
        void claim();
        void keep(std::vector<SpotDensitySlice> slices, std::vector<DensityDate> kept);
        //! The kept date `date`, or null if the calibration did not reach it.
        const DensityDate* keptAt(const QuantLib::Date& date) const;
        const std::vector<DensityDate>& kept() const { return kept_; }
        const SpotDensitySlice& slice(std::size_t i) const { return slices_[i]; }
        const std::vector<SpotDensitySlice>& slices() const { return slices_; }
        //! Whether a calibration has kept its density here.
        bool filled() const { return filled_; }
        //! Bytes held at the peak of computing the density: the calibration's
        //! joint density at every time step (xGrid x vGrid doubles each), or
        //! the arrays of the transposed solve.
        std::size_t peakBytes() const { return peakBytes_; }
        void setPeakBytes(std::size_t bytes) { peakBytes_ = bytes; }
        //! Seconds the transposed solve took after the calibration (0 for
        //! the calibration's own density).
        double solveSeconds() const { return solveSeconds_; }
        void setSolveSeconds(double seconds) { solveSeconds_ = seconds; }

      private:
        std::vector<QuantLib::Date> dates_;
        DensitySource source_;
        PricerDensityGrid grid_;
        std::vector<SpotDensitySlice> slices_;
        std::vector<DensityDate> kept_;
        bool claimed_ = false, filled_ = false;
        std::size_t peakBytes_ = 0;
        double solveSeconds_ = 0.0;
    };

    //! QuantLib's Fokker-Planck calibration that keeps a density up to its
    //! end date: the model's, solved once the calibration is done, on a time
    //! grid through every date; or the calibration's, logged, which keeps the
    //! slices of the time steps on either side of each of the density's
    //! dates, and then drops the log.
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
        //! The density's dates after the reference date up to the end
        //! date, and their times.
        std::vector<std::pair<QuantLib::Date, QuantLib::Time>> datesInHorizon() const;
        void keepModelDensity() const;
        void keepCalibrationDensity() const;
        SpotDensitySlice sliceOf(const LogEntry& entry) const;
        std::shared_ptr<CalibrationDensity> density_;
    };
}

#endif
