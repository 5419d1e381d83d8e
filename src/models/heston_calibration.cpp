#include "market/quantlib_settings.hpp"
#include "models/heston_calibration.hpp"
#include "market/input_error.hpp"
#include <ql/math/optimization/constraint.hpp>
#include <ql/math/optimization/levenbergmarquardt.hpp>
#include <ql/models/equity/hestonmodelhelper.hpp>
#include <ql/pricingengines/vanilla/analytichestonengine.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <algorithm>
#include <limits>
#include <sstream>

namespace skarvel {

    namespace {

        using QuantLib::Real;

        // The implied volatility of a model price: as tight as the engine's
        // prices, over every volatility a quote may hold.
        const Real impliedVolAccuracy = 1e-12;
        const QuantLib::Size impliedVolMaxEvaluations = 5000;
        const QuantLib::Volatility minImpliedVol = 1e-4, maxImpliedVol = 10.0;

        // The analytic engine's integration: Gauss-Laguerre with QuantLib's
        // choice of control variate. Without the control variate (QuantLib's
        // default engine, 144 nodes) prices of 1 and 2 weeks miss by up to
        // 0.003 vol points; with it, 192 nodes keep within 1e-5 from 1 week
        // to 5 years, faster.
        const QuantLib::Size integrationOrder = 192;

        // Levenberg-Marquardt's tolerances, QuantLib's defaults, and the
        // end criteria of QuantLib's own Heston calibration tests.
        const Real stepSize = 1e-8, parameterTolerance = 1e-8, gradientTolerance = 1e-8;
        const QuantLib::Size maxStationaryIterations = 50;
        const Real rootEpsilon = 1e-8, functionEpsilon = 1e-8, gradientEpsilon = 1e-8;

        // An option that expires on the evaluation date prices 0 whatever
        // the parameters: refused before it misleads the fit.
        void refuseExpired(const QuantLib::Date& referenceDate,
                           const HestonCalibrationQuote& quote) {
            const QuantLib::Date today = QuantLib::Settings::instance().evaluationDate();
            const QuantLib::Date maturity = referenceDate + quote.days;
            if (maturity <= today) {
                std::ostringstream message;
                message << "the quote maturing on " << QuantLib::io::iso_date(maturity)
                        << " is not after QuantLib's evaluation date "
                        << QuantLib::io::iso_date(today) << ": it would price as expired";
                refuseInput(message.str());
            }
        }

        QuantLib::Array asArray(const std::array<Real, 5>& values) {
            return QuantLib::Array(values.begin(), values.end());
        }
    }

    HestonCalibrationResult
    calibrateHestonModel(const ext::shared_ptr<QuantLib::HestonModel>& model,
                         const std::vector<HestonCalibrationQuote>& quotes,
                         const HestonCalibrationSettings& settings) {
        const auto& process = model->process();
        const QuantLib::Date referenceDate = process->riskFreeRate()->referenceDate();
        const auto engine = ext::make_shared<QuantLib::AnalyticHestonEngine>(
            model, QuantLib::AnalyticHestonEngine::OptimalCV,
            QuantLib::AnalyticHestonEngine::Integration::gaussLaguerre(integrationOrder));

        std::vector<ext::shared_ptr<QuantLib::CalibrationHelper> > helpers;
        std::vector<ext::shared_ptr<QuantLib::HestonModelHelper> > heston;
        std::vector<Real> weights;
        for (const auto& quote : quotes) {
            refuseExpired(referenceDate, quote);
            const QuantLib::Handle<QuantLib::Quote> vol(
                ext::make_shared<QuantLib::SimpleQuote>(quote.impliedVol));
            auto helper = ext::make_shared<QuantLib::HestonModelHelper>(
                QuantLib::Period(static_cast<QuantLib::Integer>(quote.days), QuantLib::Days),
                QuantLib::NullCalendar(), process->s0(), quote.strike, vol,
                process->riskFreeRate(), process->dividendYield(), settings.errorType);
            helper->setPricingEngine(engine);
            heston.push_back(helper);
            helpers.push_back(helper);
            weights.push_back(quote.weight);
        }

        QuantLib::LevenbergMarquardt method(stepSize, parameterTolerance, gradientTolerance);
        // QuantLib wants fewer stationary iterations than iterations.
        const QuantLib::EndCriteria endCriteria(settings.maxEvaluations,
                                                std::min(maxStationaryIterations,
                                                         settings.maxEvaluations - 1),
                                                rootEpsilon,
                                                functionEpsilon, gradientEpsilon);
        const QuantLib::NonhomogeneousBoundaryConstraint bounds(asArray(settings.lower),
                                                                asArray(settings.upper));
        model->calibrate(helpers, method, endCriteria, bounds, weights,
                         std::vector<bool>(settings.fixed.begin(), settings.fixed.end()));

        HestonCalibrationResult result;
        result.endCriteria = model->endCriteria();
        result.evaluations = model->functionEvaluation();
        for (const auto& helper : heston) {
            Real vol = std::numeric_limits<Real>::quiet_NaN();
            try {
                vol = helper->impliedVolatility(helper->modelValue(), impliedVolAccuracy,
                                                impliedVolMaxEvaluations, minImpliedVol,
                                                maxImpliedVol);
            } catch (const QuantLib::Error&) {
                // a price beyond Black's range has no implied volatility
            }
            result.modelVols.push_back(vol);
        }
        return result;
    }
}
