/*
 * Prices options and calibrates leverage surfaces under a Heston stochastic local volatility
 * model, and looks these computations up by name. A case is a pair of functions: prepare runs
 * first, then compute, which reads its terms from the Context's inputs, builds a new market and
 * returns a flat list of numbers that are told apart by position alone. The computations share no
 * state but the Context, whose calibrated leverage is built once and then reused. A missing input
 * throws, while a failed implied volatility search gives NaN beside the price.
 */
#include "cases.hpp"
#include "market.hpp"
#include "market/fdm_scheme.hpp"
#include "models/heston_slv_fdm_model.hpp"
#include "pricers/fd_heston_slv_barrier_engine.hpp"
#include "pricers/implied_vol.hpp"
#include "pricers/option_terms.hpp"
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/experimental/finitedifferences/fdhestondoublebarrierengine.hpp>
#include <ql/experimental/models/hestonslvfdmmodel.hpp>
#include <ql/experimental/models/hestonslvmcmodel.hpp>
#include <ql/experimental/processes/hestonslvprocess.hpp>
#include <ql/instruments/forwardvanillaoption.hpp>
#include <ql/instruments/impliedvolatility.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/math/randomnumbers/sobolbrownianbridgersg.hpp>
#include <ql/math/statistics/generalstatistics.hpp>
#include <ql/methods/montecarlo/multipathgenerator.hpp>
#include <ql/models/marketmodels/browniangenerators/mtbrowniangenerator.hpp>
#include <ql/models/marketmodels/browniangenerators/sobolbrowniangenerator.hpp>
#include <ql/pricingengines/forward/forwardengine.hpp>
#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/pricingengines/vanilla/fdhestonvanillaengine.hpp>
#include <ql/termstructures/volatility/equityfx/localconstantvol.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <limits>
#include <map>
#include <stdexcept>

using namespace QuantLib;

namespace skarvel_bench {

    namespace {

        // Stands for an implied volatility that the search could not find, so that the result
        // keeps its length and the other values their positions.
        constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

        // Calendar days, with no business-day adjustment. The cast drops a fraction, so 30.9 days
        // count as 30.
        Date daysAfter(const Context& c, const std::string& days) {
            return c.referenceDate + static_cast<Integer>(c.inputs.number(days));
        }

        // The cast drops a fraction and has no defined result for a negative number, so an input
        // read through here must be zero or more.
        Size count(const Context& c, const std::string& name) {
            return static_cast<Size>(c.inputs.number(name));
        }

        // This function and the next two share one signature, so that europeanCall() can take the
        // source of its leverage as a plain function pointer. The table is read and built again on
        // each call, which makes it part of the computation's time.
        ext::shared_ptr<LocalVolTermStructure> tabulatedLeverage(const Context& c) {
            return gridFromInputs(c.referenceDate, c.inputs, "leverage");
        }

        ext::shared_ptr<LocalVolTermStructure> constantLeverage(const Context& c) {
            return ext::make_shared<LocalConstantVol>(c.referenceDate, c.inputs.number("constantLeverage"),
                                                      Actual365Fixed());
        }

        // Shares the Context's cached surface. The first call calibrates it, unless prepare has
        // done so already.
        ext::shared_ptr<LocalVolTermStructure> calibratedLeverage(const Context& c) {
            return c.calibratedLeverage();
        }

        using Leverage = ext::shared_ptr<LocalVolTermStructure> (*)(const Context&);

        // hestonSLVOptionPricer: a European call.
        std::vector<double> europeanCall(const Context& c, Leverage leverageOf) {
            const auto payoff = ext::make_shared<PlainVanillaPayoff>(Option::Call, c.inputs.number("strike"));
            VanillaOption option(payoff, ext::make_shared<EuropeanExercise>(daysAfter(c, "maturityDays")));
            // Goes through the function pointer, so the European cases differ in nothing but the
            // leverage given to the engine below.
            const auto leverage = leverageOf(c);
            const auto market = marketFromInputs(c.referenceDate, c.inputs);
            option.setPricingEngine(ext::make_shared<FdHestonVanillaEngine>(
                market.hestonModel, count(c, "tGrid"), count(c, "xGrid"), count(c, "vGrid"),
                count(c, "dampingSteps"), skarvel::fdmSchemeFromName(c.inputs.word("vanillaScheme")),
                leverage, market.mixingFactor));
            // The first request for a result runs the finite-difference solve. The Greeks read in
            // the return statement come from that same run, not from further solves.
            const double value = option.NPV();
            double impliedVol = notANumber;
            try {
                const skarvel::ImpliedVolSearch& search = skarvel::vanillaImpliedVolSearch;
                // Inverts the price just computed: the search looks between minVol and maxVol for
                // the constant volatility that gives the same value. It works with an engine of
                // its own on the process passed here, so the option's stored results stay as they
                // were.
                impliedVol = option.impliedVolatility(
                    value, skarvel::makeImpliedVolProcess(market.hestonModel->process()),
                    search.accuracy, search.maxEvaluations, search.minVol, search.maxVol);
            } catch (const Error&) {
            }
            // The order is value, delta, gamma, theta, implied volatility, the same as in
            // downAndOutCall().
            return {value, option.delta(), option.gamma(), option.theta(), impliedVol};
        }

        // hestonSLVBarrierPricer: a down-and-out call.
        std::vector<double> downAndOutCall(const Context& c) {
            const auto payoff = ext::make_shared<PlainVanillaPayoff>(Option::Call, c.inputs.number("strike"));
            BarrierOption option(Barrier::DownOut, c.inputs.number("barrier"), c.inputs.number("rebate"),
                                 payoff, ext::make_shared<EuropeanExercise>(daysAfter(c, "maturityDays")));
            const auto leverage = tabulatedLeverage(c);
            const auto market = marketFromInputs(c.referenceDate, c.inputs);
            option.setPricingEngine(ext::make_shared<skarvel::FdHestonSLVBarrierEngine>(
                market.hestonModel, count(c, "tGrid"), count(c, "xGrid"), count(c, "vGrid"),
                count(c, "dampingSteps"), skarvel::fdmSchemeFromName(c.inputs.word("barrierScheme")),
                leverage, market.mixingFactor));
            const double value = option.NPV();
            // The Greeks are copied out before the option is handed to the implied volatility
            // search, so they belong to the engine set above whatever the search does with the
            // option.
            const std::vector<double> greeks{option.delta(), option.gamma(), option.theta()};
            // The search gets the process of a second, freshly built market, which shares no
            // quotes or curves with the one the pricing engine holds.
            const double impliedVol = skarvel::barrierImpliedVolatility(
                option, value, marketFromInputs(c.referenceDate, c.inputs).hestonModel->process());
            return {value, greeks[0], greeks[1], greeks[2], impliedVol};
        }

        // hestonSLVDoubleNoTouchBarrierPricer: a double no-touch.
        std::vector<double> doubleNoTouch(const Context& c) {
            // A knock-out with a cash-or-nothing call acts as a no-touch when the strike is not
            // above barrierLo: a path that survives ends above barrierLo, hence above the strike,
            // and is paid. With a higher strike, a surviving path that ends below it would pay
            // nothing.
            const auto payoff = skarvel::toPayoff("CALL", "CASHORNOTHING", c.inputs.number("doubleBarrierStrike"));
            DoubleBarrierOption option(DoubleBarrier::KnockOut, c.inputs.number("barrierLo"),
                                       c.inputs.number("barrierHi"), c.inputs.number("rebate"), payoff,
                                       ext::make_shared<EuropeanExercise>(daysAfter(c, "maturityDays")));
            const auto leverage = tabulatedLeverage(c);
            const auto market = marketFromInputs(c.referenceDate, c.inputs);
            option.setPricingEngine(ext::make_shared<FdHestonDoubleBarrierEngine>(
                market.hestonModel, count(c, "tGrid"), count(c, "xGrid"), count(c, "vGrid"),
                count(c, "dampingSteps"),
                skarvel::fdmSchemeFromName(c.inputs.word("doubleBarrierScheme")), leverage,
                market.mixingFactor));
            // The value alone is returned, without Greeks or an implied volatility.
            return {option.NPV()};
        }

        // hestonSLVForwardOptionPricer: the forward-start call, path by path.
        constexpr Real simulationStepsPerYear = 51.0;
        // Gives the quote a value until the search starts. Each trial volatility then overwrites
        // it, so it does not steer the result.
        constexpr Volatility forwardImpliedVolStartQuote = 0.2;

        // Pays spotAtReset * max(final / spotAtReset - moneyness, 0), which equals max(final -
        // moneyness * spotAtReset, 0). With a reset spot of 100, a final spot of 120 and a
        // moneyness of 1.1, that is 100 * (1.2 - 1.1) = 10. Component 0 of the path is the spot,
        // and the variance is not needed here.
        Real forwardPayoff(const MultiPath& path, Size resetIndex, const Payoff& payoff) {
            const Path& spot = path[0];
            const Real spotAtReset = spot[resetIndex];
            return spotAtReset * payoff(spot.back() / spotAtReset);
        }

        std::vector<double> forwardStartCall(const Context& c) {
            const auto market = marketFromInputs(c.referenceDate, c.inputs);
            const auto process = market.hestonModel->process();
            const auto slvProcess = ext::make_shared<HestonSLVProcess>(process, tabulatedLeverage(c),
                                                                       market.mixingFactor);
            const Date resetDate = daysAfter(c, "resetDays"), maturityDate = daysAfter(c, "maturityDays");
            // Both times are measured with the curve's own day counter, so that they agree with
            // the times at which the curve discounts.
            const DayCounter dayCounter = process->riskFreeRate()->dayCounter();
            const Time resetTime = dayCounter.yearFraction(c.referenceDate, resetDate);
            const Time maturityTime = dayCounter.yearFraction(c.referenceDate, maturityDate);
            // Reset and maturity are mandatory points of the grid, and the steps between them are
            // spaced evenly. The requested number of steps is cut to a whole one: 183 days give 51
            // * 183 / 365 = 25.57, hence 25. The grid may end up with a slightly different number,
            // because each interval is rounded separately.
            const TimeGrid grid({resetTime, maturityTime},
                                static_cast<unsigned int>(simulationStepsPerYear * maturityTime));
            // The reset time is itself a grid point, so the closest index is that point and not a
            // neighbour.
            const Size resetIndex = grid.closestIndex(resetTime);
            // The sequence needs one dimension per factor and step, so its length is taken from
            // the finished grid and not from the number requested. The last argument stays false
            // because the Sobol sequence already applies the Brownian bridge, and the generator
            // refuses to apply one itself.
            MultiPathGenerator<SobolBrownianBridgeRsg> paths(
                slvProcess, grid, SobolBrownianBridgeRsg(slvProcess->factors(), grid.size() - 1), false);
            const Real moneyness = c.inputs.number("moneyness");
            const auto payoff = ext::make_shared<PlainVanillaPayoff>(Option::Call, moneyness);
            GeneralStatistics statistics;
            for (Size i = 0, pairs = count(c, "forwardPairs"); i < pairs; ++i) {
                // The order matters twice. antithetic() mirrors the draw of the latest next(), and
                // both return a reference to the same buffer, so the plain payoff must be
                // evaluated before the mirrored path overwrites it.
                const Real plain = forwardPayoff(paths.next().value, resetIndex, *payoff);
                const Real antithetic = forwardPayoff(paths.antithetic().value, resetIndex, *payoff);
                // A pair enters as one sample, since its two halves are not independent: payoffs
                // of 10 and 0 add a single 5. With no pairs at all, mean() below throws for an
                // empty sample.
                statistics.add(0.5 * plain + 0.5 * antithetic, 1.0);
            }
            // The last grid time is the maturity, so the payoff is discounted over the whole life
            // of the option and not just from the reset.
            const double value = statistics.mean() * process->riskFreeRate()->discount(grid.back());

            // The process inside the engine and the search must hold this same quote: the search
            // sets a trial volatility on it, and the engine reprices with what it reads there.
            const auto volatility = ext::make_shared<SimpleQuote>(forwardImpliedVolStartQuote);
            const ForwardVanillaEngine<AnalyticEuropeanEngine> engine(
                skarvel::makeImpliedVolProcess(process, volatility));
            const ForwardVanillaOption option(moneyness, resetDate, payoff,
                                              ext::make_shared<EuropeanExercise>(maturityDate));
            double impliedVol = notANumber;
            // Just QuantLib's own errors are turned into NaN, such as a price that no volatility
            // between minVol and maxVol reproduces. The simulated price is returned either way.
            try {
                const skarvel::ImpliedVolSearch& search = skarvel::forwardImpliedVolSearch;
                impliedVol = detail::ImpliedVolatilityHelper::calculate(
                    option, engine, *volatility, value, search.accuracy, search.maxEvaluations,
                    search.minVol, search.maxVol);
            } catch (const Error&) {
            }
            return {value, impliedVol};
        }

        // The calibrations: HestonSLVFDMModel and HestonSLVMCModel.
        Handle<LocalVolTermStructure> tabulatedLocalVol(const Context& c) {
            return Handle<LocalVolTermStructure>(gridFromInputs(c.referenceDate, c.inputs, "localVol"));
        }

        // The settings the package calibrates with over the horizon (some
        // of its defaults follow the horizon): "fdm.<horizon>.<setting>".
        HestonSLVFokkerPlanckFdmParams fokkerPlanckParams(const Context& c,
                                                          const std::string& horizon) {
            const Inputs& p = c.inputs;
            // The horizon is itself the name of an input, so a full key reads, for example,
            // "fdm.shortHorizonDays.xGrid".
            const std::string fdm = "fdm." + horizon + ".";
            // Zero means that the scheme starts without Rannacher smoothing steps.
            const Size nRannacherTimeSteps = 0;
            // The values fill the parameter struct by position. Many neighbours have the same
            // type, so two swapped entries would still compile and would calibrate with the wrong
            // settings.
            return {count(c, fdm + "xGrid"), count(c, fdm + "vGrid"),
                    count(c, fdm + "tMaxStepsPerYear"), count(c, fdm + "tMinStepsPerYear"),
                    p.number(fdm + "tStepNumberDecay"), nRannacherTimeSteps,
                    count(c, fdm + "predictionCorrectionSteps"), p.number(fdm + "x0Density"),
                    p.number(fdm + "localVolEpsProb"), count(c, fdm + "maxIntegrationIterations"),
                    p.number(fdm + "vLowerEps"), p.number(fdm + "vUpperEps"), p.number(fdm + "vMin"),
                    p.number(fdm + "v0Density"), p.number(fdm + "vLowerBoundDensity"),
                    p.number(fdm + "vUpperBoundDensity"), p.number(fdm + "leverageFctPropEps"),
                    skarvel::greensAlgorithmFromName(p.word(fdm + "greensAlgorithm")),
                    skarvel::transformationFromName(p.word(fdm + "transformationType")),
                    skarvel::fdmSchemeFromName(p.word(fdm + "fdmSchemeType"))};
        }

        ext::shared_ptr<HestonSLVMCModel> monteCarloModel(const Context& c, const std::string& horizon) {
            const Date endDate = daysAfter(c, horizon);
            const auto market = marketFromInputs(c.referenceDate, c.inputs);
            // A fixed seed makes a repeated calibration draw the same numbers and give the same
            // leverage.
            const unsigned long seed = 1234;
            ext::shared_ptr<BrownianGeneratorFactory> generators;
            // Any value but zero selects the Sobol sequence, and zero the Mersenne Twister.
            if (c.inputs.number("mc.qmc") != 0)
                generators = ext::make_shared<SobolBrownianGeneratorFactory>(
                    SobolBrownianGenerator::Diagonal, seed, SobolRsg::JoeKuoD7);
            else
                generators = ext::make_shared<MTBrownianGeneratorFactory>(seed);
            // The empty date list means that no dates are forced into the calibration's time grid
            // beyond those it chooses itself.
            return ext::make_shared<HestonSLVMCModel>(
                tabulatedLocalVol(c), Handle<HestonModel>(market.hestonModel), generators, endDate,
                count(c, "mc.timeStepsPerYear"), count(c, "mc.nBins"), count(c, "mc.calibrationPaths"),
                std::vector<Date>(), market.mixingFactor);
        }

        // Takes the same arguments as monteCarloModel(), so that calibratedValues() can be given
        // either one as its builder. The false below turns off logging, so the model keeps no
        // record of the densities it passes through.
        ext::shared_ptr<HestonSLVFDMModel> fokkerPlanckModel(const Context& c, const std::string& horizon) {
            const auto market = marketFromInputs(c.referenceDate, c.inputs);
            return ext::make_shared<HestonSLVFDMModel>(
                tabulatedLocalVol(c), Handle<HestonModel>(market.hestonModel), daysAfter(c, horizon),
                fokkerPlanckParams(c, horizon), false, std::vector<Date>(), market.mixingFactor);
        }

        // The calibrated leverage at the inputs' fractions of the horizon
        // ("leverageAtTimes") by spots ("leverageAtSpots"), time first.
        template <class Model>
        std::vector<double> calibratedValues(const Context& c, const std::string& horizon,
                                             ext::shared_ptr<Model> (*build)(const Context&, const std::string&)) {
            // The models calibrate lazily, so the work happens in leverageFunction() and not in
            // build(). The model itself is a temporary that is released after this statement.
            const CalibratedLeverage leverage(build(c, horizon)->leverageFunction());
            // Division by 365 matches the Actual/365 (Fixed) curves of the market. For a horizon
            // of 730 days, a fraction of 0.5 is read at t = 1.
            const Time years = c.inputs.number(horizon) / 365.0;
            std::vector<double> values;
            // The time varies fastest. Spots 90 and 100 with fractions 0.5 and 1 give (0.5, 90),
            // (1, 90), (0.5, 100), (1, 100), which is a matrix by columns with one row per time.
            for (double s : c.inputs.numbers("leverageAtSpots"))
                for (double fraction : c.inputs.numbers("leverageAtTimes"))
                    values.push_back(leverage.localVol(fraction * years, s, true));
            return values;
        }

        // Cases without preparation still need a callable, because the caller runs prepare without
        // testing it and an empty std::function would throw.
        void nothing(const Context&) {}
        void calibrate(const Context& c) { c.calibratedLeverage(); }
    }

    // The inputs are held by reference and not copied, so they must outlive the Context.
    Context::Context(const Inputs& inputs)
    : inputs(inputs), referenceDate(static_cast<Date::serial_type>(inputs.number("referenceDate"))) {}

    // Calibrates on the first call and hands out the same surface from then on. If the calibration
    // throws, the member stays null and the next call tries again. The member is filled without a
    // lock, so a Context must not be shared between threads.
    ext::shared_ptr<LocalVolTermStructure> Context::calibratedLeverage() const {
        if (!calibrated_)
            calibrated_ = ext::make_shared<CalibratedLeverage>(
                monteCarloModel(*this, "longHorizonDays")->leverageFunction());
        return calibrated_;
    }

    const Case& caseNamed(const std::string& name) {
        // Built on the first call and kept until the program ends, so the returned reference stays
        // valid. The braces hold compute first and prepare second.
        static const std::map<std::string, Case> cases{
            {"mc-calibration-short", {[](const Context& c) {
                 return calibratedValues(c, "shortHorizonDays", &monteCarloModel); }, nothing}},
            {"mc-calibration-long", {[](const Context& c) {
                 return calibratedValues(c, "longHorizonDays", &monteCarloModel); }, nothing}},
            {"forward-start", {forwardStartCall, nothing}},
            {"down-and-out", {downAndOutCall, nothing}},
            {"double-no-touch", {doubleNoTouch, nothing}},
            {"european", {[](const Context& c) { return europeanCall(c, tabulatedLeverage); }, nothing}},
            {"european-constant", {[](const Context& c) { return europeanCall(c, constantLeverage); },
                                   nothing}},
            {"european-calibrated", {[](const Context& c) {
                 // This entry does real work in prepare: the long Monte Carlo calibration is then
                 // already cached when compute asks for the leverage.
                 return europeanCall(c, calibratedLeverage); }, calibrate}},
            {"fp-calibration-short", {[](const Context& c) {
                 return calibratedValues(c, "shortHorizonDays", &fokkerPlanckModel); }, nothing}},
            {"fp-calibration-long", {[](const Context& c) {
                 return calibratedValues(c, "longHorizonDays", &fokkerPlanckModel); }, nothing}},
        };
        const auto found = cases.find(name);
        if (found == cases.end())
            throw std::runtime_error("no case " + name);
        return found->second;
    }
}
