/*
 * Turns R arguments into QuantLib terms, market and grid settings, prices with them and hands back
 * named lists. Each module function is paired with a ModuleEntry constant that carries its formal
 * names, and pricerEntries() gathers those constants for registration. The SLV pricers run inside
 * guardedEntry, while the Black-Scholes one calls its pricer directly. The module's forward-start
 * function and its threaded variant share forwardOption and differ in the thread count and in the
 * results they return. The checks attached to two of the entries repeat conversions of terms on
 * arguments taken by name, without pricing.
 */
#include "module/pricer_entries.hpp"
#include "adapters/data_inputs.hpp"
#include "interop/guard.hpp"
#include "adapters/heston_process.hpp"
#include "market/interruption.hpp"
#include "market/fdm_scheme.hpp"
#include "pricers/fd_grid.hpp"
#include "pricers/option_terms.hpp"
#include "pricers/pricers.hpp"
#include <ql/time/date.hpp>
#include <algorithm>
#include <string>

namespace skarvel {

    namespace {

        // R code finds the results by these element names, so they are part of the interface.
        Rcpp::List asList(const OptionResults& results) {
            return Rcpp::List::create(
                Rcpp::Named("value") = results.value, Rcpp::Named("delta") = results.delta,
                Rcpp::Named("gamma") = results.gamma, Rcpp::Named("theta") = results.theta,
                Rcpp::Named("impliedVol") = results.impliedVol);
        }

        // Keeps the list shape of asList for pricers that yield a price alone, so R reads `value`
        // the same way from both.
        Rcpp::List valueList(QuantLib::Real value) {
            return Rcpp::List::create(Rcpp::Named("value") = value);
        }

        //! Vanilla European or American option under SLV: value, delta, gamma,
        //! theta and Black-Scholes implied volatility.
        Rcpp::List hestonSLVOptionPricer(
            QuantLib::Date referenceDate, double strike, const std::string& optionType,
            const std::string& exerciseType, QuantLib::Date maturityDate,
            Rcpp::S4 hestonProcess, Rcpp::Function leverageFct, unsigned int tGrid,
            unsigned int xGrid, unsigned int vGrid, unsigned int dampingSteps,
            const std::string& fdmScheme) {
            return guardedEntry([&] {
                // The order of these conversions decides which error a call with several bad
                // arguments raises: a wrong exercise type is reported before a wrong option type,
                // and both before a wrong scheme name.
                const auto exercise = toExercise(exerciseType, maturityDate);
                const auto type = toOptionType(optionType);
                const auto payoff = ext::make_shared<QuantLib::PlainVanillaPayoff>(type, strike);
                const auto leverage = localVolSurface(referenceDate, leverageFct, "leverage");
                const auto scheme = fdmSchemeFromName(fdmScheme);
                const auto market = slvMarketFromProcess(referenceDate, hestonProcess);
                // The grid settings are checked last, so a bad scheme name or process is reported
                // before a bad grid size.
                const auto fd = checkedFdSettings(tGrid, xGrid, vGrid, dampingSteps, scheme);
                return asList(priceVanillaOption(payoff, exercise, market, leverage, fd));
            });
        }

        // The names must stand in the order of the function's parameters, because R matches a call
        // by name against this list and then passes the values by position. The constructor
        // compares only the counts: with "tGrid" and "xGrid" exchanged the code would still
        // compile, and a call by name would price with the two sizes swapped. No terms check is
        // given, so checkArguments stops after converting the types.
        const ModuleEntry optionPricerEntry(
            "hestonSLVOptionPricer_", &hestonSLVOptionPricer,
            {"referenceDate", "strike", "optionType", "exerciseType", "maturityDate",
             "hestonProcess", "leverageFct", "tGrid", "xGrid", "vGrid", "dampingSteps",
             "fdmScheme"});

        // Common path of the module function and the threaded one. The process is read before the
        // leverage function, the reverse of the finite-difference pricers, and
        // checkForwardOptionTerms likewise starts with the process. The dates and the option type
        // go on as they came, for the pricer to interpret.
        ForwardOptionResults forwardOption(
            QuantLib::Date referenceDate, double moneyness, QuantLib::Date resetDate,
            const std::string& optionType, QuantLib::Date maturityDate, unsigned int nPaths,
            const Rcpp::S4& hestonProcess, const Rcpp::Function& leverageFct,
            QuantLib::Size threads) {
            const auto market = slvMarketFromProcess(referenceDate, hestonProcess);
            const auto leverage = localVolSurface(referenceDate, leverageFct, "leverage");
            // The interruption check is passed as a function pointer, which leaves it to the
            // pricer when to call it.
            return priceForwardStartOption(referenceDate, moneyness, resetDate, optionType,
                                           maturityDate, nPaths, market, leverage, threads,
                                           &checkInterruption);
        }

        //! European forward-start option under SLV by quasi-Monte Carlo: value
        //! and the implied volatility of QuantLib's analytic forward-start engine.
        Rcpp::List hestonSLVForwardOptionPricer(
            QuantLib::Date referenceDate, double moneyness, QuantLib::Date resetDate,
            const std::string& optionType, QuantLib::Date maturityDate,
            unsigned int nPaths, Rcpp::S4 hestonProcess, Rcpp::Function leverageFct) {
            return guardedEntry([&] {
                // The thread count is fixed at 1 because the module function has no formal
                // argument for it.
                const auto results = forwardOption(referenceDate, moneyness, resetDate,
                                                   optionType, maturityDate, nPaths,
                                                   hestonProcess, leverageFct, 1);
                // The standard error in `results` is left out here;
                // hestonSLVForwardOptionPricerOnThreads returns it as a third element.
                return Rcpp::List::create(Rcpp::Named("value") = results.value,
                                          Rcpp::Named("impliedVol") = results.impliedVol);
            });
        }

        // The process's class, the dates and the option type, in the order
        // the pricing reads them; dates not given are not checked.
        void checkForwardOptionTerms(SEXP arguments) {
            // The process and the option type are converted without a test for NULL, so a caller
            // of this check must supply both; only the dates may be absent.
            checkHestonProcessClass(Rcpp::as<Rcpp::S4>(listElement(arguments, "hestonProcess")));
            // The order is that of checkForwardStartDates: reference, reset, maturity.
            const SEXP dates[] = {listElement(arguments, "referenceDate"),
                                  listElement(arguments, "resetDate"),
                                  listElement(arguments, "maturityDate")};
            // The dates are checked together or not at all: with a reference and a maturity date
            // but no reset date, even the two that are given are not compared.
            if (!Rf_isNull(dates[0]) && !Rf_isNull(dates[1]) && !Rf_isNull(dates[2]))
                checkForwardStartDates(Rcpp::as<QuantLib::Date>(dates[0]),
                                       Rcpp::as<QuantLib::Date>(dates[1]),
                                       Rcpp::as<QuantLib::Date>(dates[2]));
            // The converted type is dropped; the call is made for the error it raises on an
            // unknown word.
            toOptionType(Rcpp::as<std::string>(listElement(arguments, "optionType")));
        }

        // With the terms check attached, checkArguments first converts each argument given and
        // then runs checkForwardOptionTerms, so a type error comes before an error about the dates
        // or the option type.
        const ModuleEntry forwardOptionPricerEntry(
            "hestonSLVForwardOptionPricer", &hestonSLVForwardOptionPricer,
            {"referenceDate", "moneyness", "resetDate", "optionType", "maturityDate",
             "nPaths", "hestonProcess", "leverageFct"},
            &checkForwardOptionTerms);

        //! Single-barrier option with rebate under SLV: value, delta, gamma,
        //! theta and Black-Scholes implied volatility.
        Rcpp::List hestonSLVBarrierPricer(
            QuantLib::Date referenceDate, double barrier, double rebate,
            const std::string& barrierType, double strike, const std::string& optionType,
            QuantLib::Date maturityDate, Rcpp::S4 hestonProcess, Rcpp::Function leverageFct,
            unsigned int tGrid, unsigned int xGrid, unsigned int vGrid,
            unsigned int dampingSteps, const std::string& fdmScheme) {
            return guardedEntry([&] {
                // The exercise is always European, which is why this function has no exerciseType
                // argument, unlike the vanilla pricer.
                const auto exercise = ext::make_shared<QuantLib::EuropeanExercise>(maturityDate);
                const auto type = toOptionType(optionType);
                const auto payoff = ext::make_shared<QuantLib::PlainVanillaPayoff>(type, strike);
                // The barrier word is read after the option type, although barrierType comes first
                // among the formals, so a call with both words wrong reports the option type.
                const auto kind = toBarrierType(barrierType);
                const auto leverage = localVolSurface(referenceDate, leverageFct, "leverage");
                const auto scheme = fdmSchemeFromName(fdmScheme);
                const auto market = slvMarketFromProcess(referenceDate, hestonProcess);
                const auto fd = checkedFdSettings(tGrid, xGrid, vGrid, dampingSteps, scheme);
                return asList(priceBarrierOption(kind, barrier, rebate, payoff, exercise, market,
                                                 leverage, fd));
            });
        }

        // The trailing underscore belongs to the name R looks up, as in the vanilla and the SLV
        // double-barrier entries; the forward-start and Black-Scholes entries are registered
        // without one.
        const ModuleEntry barrierPricerEntry(
            "hestonSLVBarrierPricer_", &hestonSLVBarrierPricer,
            {"referenceDate", "barrier", "rebate", "barrierType", "strike", "optionType",
             "maturityDate", "hestonProcess", "leverageFct", "tGrid", "xGrid", "vGrid",
             "dampingSteps", "fdmScheme"});

        //! Double-barrier option (the double no-touch above all) under SLV: value.
        Rcpp::List hestonSLVDoubleNoTouchBarrierPricer(
            QuantLib::Date referenceDate, double barrierLo, double barrierHi,
            double rebate, const std::string& barrierType, double strike,
            const std::string& optionType, const std::string& payoffType,
            QuantLib::Date maturityDate, Rcpp::S4 hestonProcess,
            Rcpp::Function leverageFct, unsigned int tGrid, unsigned int xGrid,
            unsigned int vGrid, unsigned int dampingSteps, const std::string& fdmScheme) {
            return guardedEntry([&] {
                const auto exercise = ext::make_shared<QuantLib::EuropeanExercise>(maturityDate);
                // The payoff depends on two words and the strike, where the single-barrier pricer
                // always builds a plain vanilla payoff. It is made before the barrier word is
                // read, the order that checkDoubleBarrierWords follows too.
                const auto payoff = toPayoff(optionType, payoffType, strike);
                const auto kind = toDoubleBarrierType(barrierType);
                const auto leverage = localVolSurface(referenceDate, leverageFct, "leverage");
                const auto scheme = fdmSchemeFromName(fdmScheme);
                const auto market = slvMarketFromProcess(referenceDate, hestonProcess);
                const auto fd = checkedFdSettings(tGrid, xGrid, vGrid, dampingSteps, scheme);
                // The pricer returns a single number, so the result has no Greeks and no implied
                // volatility.
                return valueList(priceDoubleBarrierOption(kind, barrierLo, barrierHi, rebate,
                                                          payoff, exercise, market, leverage, fd));
            });
        }

        // The two barriers are neighbours of the same type, so exchanging their names here would
        // pass both the compiler and the conversion, and calls by name would then send the lower
        // level as the upper one.
        const ModuleEntry doubleNoTouchBarrierPricerEntry(
            "hestonSLVDoubleNoTouchBarrierPricer_", &hestonSLVDoubleNoTouchBarrierPricer,
            {"referenceDate", "barrierLo", "barrierHi", "rebate", "barrierType", "strike",
             "optionType", "payoffType", "maturityDate", "hestonProcess", "leverageFct",
             "tGrid", "xGrid", "vGrid", "dampingSteps", "fdmScheme"});

        //! Double-barrier option under Black-Scholes with flat market data.
        Rcpp::List bsDoubleNoTouchBarrierPricer(
            QuantLib::Date referenceDate, double barrierLo, double barrierHi,
            double rebate, const std::string& barrierType, double strike,
            const std::string& optionType, const std::string& payoffType,
            QuantLib::Date maturityDate, double spot, double dividendYield,
            double riskFreeRate, double volatility) {
            // The words go to the pricer unconverted, and the market is four plain numbers, so no
            // process object or R function is involved.
            return valueList(priceBlackScholesDoubleBarrierOption(
                referenceDate, barrierLo, barrierHi, rebate, barrierType, strike, optionType,
                payoffType, maturityDate, spot, dividendYield, riskFreeRate, volatility));
        }

        // The payoff's words, then the barrier's, as the pricing reads them.
        void checkDoubleBarrierWords(SEXP arguments) {
            // toPayoff needs the strike to build its result, so the strike is converted along with
            // the two words. The payoff itself is discarded; only an error matters here.
            toPayoff(Rcpp::as<std::string>(listElement(arguments, "optionType")),
                     Rcpp::as<std::string>(listElement(arguments, "payoffType")),
                     Rcpp::as<double>(listElement(arguments, "strike")));
            toDoubleBarrierType(Rcpp::as<std::string>(listElement(arguments, "barrierType")));
        }

        // Of the two double-barrier entries only this one has a terms check; for the SLV one,
        // checkArguments ends with the type conversions.
        const ModuleEntry bsDoubleNoTouchBarrierPricerEntry(
            "bsDoubleNoTouchBarrierPricer", &bsDoubleNoTouchBarrierPricer,
            {"referenceDate", "barrierLo", "barrierHi", "rebate", "barrierType", "strike",
             "optionType", "payoffType", "maturityDate", "spot", "dividendYield",
             "riskFreeRate", "volatility"},
            &checkDoubleBarrierWords);
    }

    Rcpp::List hestonSLVForwardOptionPricerOnThreads(
        QuantLib::Date referenceDate, double moneyness, QuantLib::Date resetDate,
        const std::string& optionType, QuantLib::Date maturityDate, unsigned int nPaths,
        Rcpp::S4 hestonProcess, Rcpp::Function leverageFct, unsigned int threads) {
        return guardedEntry([&] {
            // A request for 0 threads is raised to 1, which prices as the module function does,
            // while 4 stays 4. The literal is 1U because std::max needs both arguments to have the
            // same type.
            const auto results = forwardOption(referenceDate, moneyness, resetDate, optionType,
                                               maturityDate, nPaths, hestonProcess,
                                               leverageFct, std::max(threads, 1U));
            return Rcpp::List::create(Rcpp::Named("value") = results.value,
                                      Rcpp::Named("impliedVol") = results.impliedVol,
                                      Rcpp::Named("standardError") = results.standardError);
        });
    }

    // An entry reaches R only if it is listed here, and the list order is the order of
    // registration. The vector holds addresses of constants with static storage, so the pointers
    // stay valid for as long as the library is loaded, and the caller must not delete them.
    const std::vector<const ModuleEntry*>& pricerEntries() {
        static const std::vector<const ModuleEntry*> entries = {
            &optionPricerEntry, &forwardOptionPricerEntry, &barrierPricerEntry,
            &doubleNoTouchBarrierPricerEntry, &bsDoubleNoTouchBarrierPricerEntry};
        return entries;
    }
}
