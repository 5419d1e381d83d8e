// Andreasen-Huge local volatility: QuantLib's arbitrage-free interpolation of
// a set of implied volatility quotes, as one local volatility surface and the
// implied volatility it reprices.

#ifndef skarvel_market_andreasen_huge_local_vol_hpp
#define skarvel_market_andreasen_huge_local_vol_hpp

#include "market/shared_ptr.hpp"
#include <ql/termstructures/volatility/equityfx/andreasenhugevolatilityinterpl.hpp>
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>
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
    //! edges of the calibration's strike range beyond them. It reports every
    //! positive spot as its range, so finite-difference operators, which
    //! clamp spots to it, see the values every other caller sees, and the
    //! Fokker-Planck calibration, which queries without the extrapolation
    //! flag where its grid outgrows the quotes, is not refused.
    class AndreasenHugeLocalVolSurface : public QuantLib::LocalVolTermStructure {
      public:
        AndreasenHugeLocalVolSurface(
            const std::vector<ImpliedVolQuote>& quotes,
            const QuantLib::Handle<QuantLib::Quote>& spot,
            const QuantLib::Handle<QuantLib::YieldTermStructure>& riskFreeRate,
            const QuantLib::Handle<QuantLib::YieldTermStructure>& dividendYield,
            const AndreasenHugeSettings& settings);

        QuantLib::Date maxDate() const override;
        QuantLib::Real minStrike() const override;
        QuantLib::Real maxStrike() const override;

        //! The last quoted maturity as a time.
        QuantLib::Time lastQuotedTime() const;
        //! Black volatility of the calibrated prices at (t, strike), with
        //! the time and strike held in range as for the local volatility;
        //! NaN where the price has none.
        QuantLib::Volatility impliedVol(QuantLib::Time t, QuantLib::Real strike) const;
        //! Maximum and mean implied-vol error over the quotes (QuantLib's).
        std::pair<QuantLib::Real, QuantLib::Real> calibrationError() const;
        //! The spot held in the calibration's strike range.
        QuantLib::Real heldStrike(QuantLib::Real s) const;

      protected:
        QuantLib::Volatility localVolImpl(QuantLib::Time t,
                                          QuantLib::Real s) const override;

      private:
        QuantLib::Time heldTime(QuantLib::Time t) const;

        QuantLib::ext::shared_ptr<QuantLib::AndreasenHugeVolatilityInterpl> interpolation_;
        QuantLib::ext::shared_ptr<QuantLib::AndreasenHugeVolatilityAdapter> blackVol_;
        QuantLib::Time lastTime_;
    };
}

#endif
