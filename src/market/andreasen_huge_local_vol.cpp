/*
 * Turns implied volatility quotes into options, has QuantLib's Andreasen-Huge interpolation
 * calibrate to them, and answers local and implied volatility queries from that one calibration.
 * Each query first has its time capped at the last quoted maturity and its strike pulled into the
 * calibration's strike range, so both kinds of volatility are read at the same held point. The
 * interpolation is shared with the adapter that inverts its prices to Black volatilities, and it
 * is calibrated before the constructor returns.
 */
#include "market/andreasen_huge_local_vol.hpp"
#include <ql/exercise.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/termstructures/volatility/equityfx/andreasenhugevolatilityadapter.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <algorithm>
#include <limits>

namespace skarvel {

    namespace {

        QuantLib::AndreasenHugeVolatilityInterpl::CalibrationSet
        calibrationSet(const std::vector<ImpliedVolQuote>& quotes) {
            QuantLib::AndreasenHugeVolatilityInterpl::CalibrationSet set;
            set.reserve(quotes.size());
            for (const auto& quote : quotes) {
                // The interpolation reads the strike and the expiry of each
                // option; which prices it fits is its calibration type.
                auto option = QuantLib::ext::make_shared<QuantLib::VanillaOption>(
                    QuantLib::ext::make_shared<QuantLib::PlainVanillaPayoff>(QuantLib::Option::Call,
                                                                   quote.strike),
                    QuantLib::ext::make_shared<QuantLib::EuropeanExercise>(quote.maturity));
                // Nothing outside the set keeps this SimpleQuote, so the volatility stays as given
                // here; a changed quote needs a new surface.
                set.emplace_back(option,
                                 QuantLib::ext::make_shared<QuantLib::SimpleQuote>(quote.impliedVol));
            }
            return set;
        }
    }

    // Members are initialised in the order of their declaration, and blackVol_ and lastTime_ both
    // read interpolation_, so it must stay declared before them. The risk-free handle must be
    // linked, as the base takes its reference date and day counter from it; lastTime_ is thus
    // measured on the same clock as the times of the queries.
    AndreasenHugeLocalVolSurface::AndreasenHugeLocalVolSurface(
        const std::vector<ImpliedVolQuote>& quotes,
        const QuantLib::Handle<QuantLib::Quote>& spot,
        const QuantLib::Handle<QuantLib::YieldTermStructure>& riskFreeRate,
        const QuantLib::Handle<QuantLib::YieldTermStructure>& dividendYield,
        const AndreasenHugeSettings& settings)
    : QuantLib::LocalVolTermStructure(riskFreeRate->referenceDate(),
                                      QuantLib::NullCalendar(), QuantLib::Following,
                                      riskFreeRate->dayCounter()),
      interpolation_(QuantLib::ext::make_shared<QuantLib::AndreasenHugeVolatilityInterpl>(
          calibrationSet(quotes), spot, riskFreeRate, dividendYield,
          settings.interpolation, settings.calibration, settings.nGridPoints)),
      blackVol_(QuantLib::ext::make_shared<QuantLib::AndreasenHugeVolatilityAdapter>(interpolation_)),
      lastTime_(timeFromReference(interpolation_->maxDate())) {
        // Calibrates now, so that a refusal comes with the construction.
        interpolation_->calibrationError();
        // The values beyond the strike grid are held at its edges (heldStrike),
        // so spots outside it are no error: a calibration over a year
        // reaches them.
        enableExtrapolation();
    }

    QuantLib::Date AndreasenHugeLocalVolSurface::maxDate() const {
        return QuantLib::Date::maxDate();
    }

    QuantLib::Real AndreasenHugeLocalVolSurface::minStrike() const {
        return interpolation_->minStrike();
    }

    QuantLib::Real AndreasenHugeLocalVolSurface::maxStrike() const {
        return interpolation_->maxStrike();
    }

    QuantLib::Time AndreasenHugeLocalVolSurface::lastQuotedTime() const {
        return lastTime_;
    }

    // Only the upper end is held: with quotes out to 2 years, t = 3 is read as 2, while t = 0.5
    // passes unchanged.
    QuantLib::Time AndreasenHugeLocalVolSurface::heldTime(QuantLib::Time t) const {
        return std::min(t, lastTime_);
    }

    // On a strike grid from 20 to 400, a spot of 5 is read as 20 and one of 900 as 400.
    QuantLib::Real AndreasenHugeLocalVolSurface::heldStrike(QuantLib::Real s) const {
        return std::max(minStrike(), std::min(maxStrike(), s));
    }

    QuantLib::Volatility AndreasenHugeLocalVolSurface::localVolImpl(QuantLib::Time t,
                                                                    QuantLib::Real s) const {
        return interpolation_->localVol(heldTime(t), heldStrike(s));
    }

    QuantLib::Volatility AndreasenHugeLocalVolSurface::impliedVol(QuantLib::Time t,
                                                                  QuantLib::Real strike) const {
        // Far from the money the calibrated price carries no volatility: the
        // inversion fails, in QuantLib or in Boost's normal quantile.
        try {
            return blackVol_->blackVol(heldTime(t), heldStrike(strike), true);
        } catch (const std::exception&) {
            // Any standard exception from the lookup ends here, so a caller has to test the result
            // for NaN; no error reaches it.
            return std::numeric_limits<QuantLib::Volatility>::quiet_NaN();
        }
    }

    std::pair<QuantLib::Real, QuantLib::Real>
    AndreasenHugeLocalVolSurface::calibrationError() const {
        // QuantLib returns the smallest, largest and mean error in that order; element 0, the
        // smallest, is left out.
        const auto error = interpolation_->calibrationError();
        return {QuantLib::ext::get<1>(error), QuantLib::ext::get<2>(error)};
    }
}
