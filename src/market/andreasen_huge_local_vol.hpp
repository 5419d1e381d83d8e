// Andreasen-Huge local volatility: QuantLib's arbitrage-free interpolation of
// a set of implied volatility quotes, as one local volatility surface and the
// implied volatility it reprices.

#ifndef skarvel_market_andreasen_huge_local_vol_hpp
#define skarvel_market_andreasen_huge_local_vol_hpp

#include "market/full_range_local_vol.hpp"
#include "market/shared_ptr.hpp"
#include <ql/termstructures/volatility/equityfx/andreasenhugevolatilityinterpl.hpp>
#include <ql/termstructures/yieldtermstructure.hpp>
#include <vector>

namespace QuantLib {
    class AndreasenHugeVolatilityAdapter;
}

namespace skarvel {

    //! One quote: a European option's maturity and strike, its implied vol.
    struct ImpliedVolQuote {
        QuantLib::Date maturity;
        QuantLib::Real strike;
        QuantLib::Volatility impliedVol;
    };

    //! QuantLib's settings of the calibration, with QuantLib's defaults.
    struct AndreasenHugeSettings {
        QuantLib::AndreasenHugeVolatilityInterpl::InterpolationType interpolation =
            QuantLib::AndreasenHugeVolatilityInterpl::CubicSpline;
        QuantLib::AndreasenHugeVolatilityInterpl::CalibrationType calibration =
            QuantLib::AndreasenHugeVolatilityInterpl::Call;
        QuantLib::Size nGridPoints = 500;
    };

    //! The calibrated local volatility. Its values are defined for every
    //! time and spot: held at the last quoted maturity beyond it and at the
    //! edges of the calibration's strike grid beyond them. Its range is the
    //! full one of the package's surfaces: the Fokker-Planck calibration
    //! reads it without extrapolation on a spot grid that widens with the
    //! horizon far beyond the strike grid.
    class AndreasenHugeLocalVolSurface : public FullRangeLocalVolTermStructure {
      public:
        AndreasenHugeLocalVolSurface(
            const std::vector<ImpliedVolQuote>& quotes,
            const QuantLib::Handle<QuantLib::Quote>& spot,
            const QuantLib::Handle<QuantLib::YieldTermStructure>& riskFreeRate,
            const QuantLib::Handle<QuantLib::YieldTermStructure>& dividendYield,
            const AndreasenHugeSettings& settings);

        //! The strike grid of the calibration, beyond which values are held.
        QuantLib::Real gridMinStrike() const;
        QuantLib::Real gridMaxStrike() const;

        //! The last quoted maturity as a time.
        QuantLib::Time lastQuotedTime() const;
        //! Black volatility of the calibrated prices at (t, strike), with
        //! the time and strike held in range as for the local volatility;
        //! NaN where the price has none.
        QuantLib::Volatility impliedVol(QuantLib::Time t, QuantLib::Real strike) const;
        //! Maximum and mean implied-vol error over the quotes (QuantLib's).
        std::pair<QuantLib::Real, QuantLib::Real> calibrationError() const;

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        QuantLib::Time heldTime(QuantLib::Time t) const;
        QuantLib::Real heldStrike(QuantLib::Real s) const;

        QuantLib::ext::shared_ptr<QuantLib::AndreasenHugeVolatilityInterpl> interpolation_;
        QuantLib::ext::shared_ptr<QuantLib::AndreasenHugeVolatilityAdapter> blackVol_;
        QuantLib::Time lastTime_;
    };
}

#endif
