/*
 * Carries touch-option requests from R to the pricers. Each entry point converts its SEXP
 * arguments inside the BEGIN_RCPP and END_RCPP pair, which turns a C++ exception into an R error
 * instead of letting it unwind through R's C code. The two Heston routines convert everything
 * first, then enter guardedEntry, where words become terms, the R function becomes a leverage
 * surface, the grid is checked and the finite-difference price is computed. The Black-Scholes
 * routine takes only dates, words and numbers, and values the same kind of terms without a grid or
 * a guard.
 */
#include "module/touch_routines.hpp"
#include "adapters/data_inputs.hpp"
#include "interop/guard.hpp"
#include "adapters/heston_process.hpp"
#include "market/fdm_scheme.hpp"
#include "pricers/fd_grid.hpp"
#include "pricers/option_terms.hpp"
#include "pricers/touch_pricers.hpp"

namespace skarvel {

    namespace {

        // The grid arguments, converted in the order of the call.
        struct FdArguments {
            // Members are initialised in the order declared here, whatever the order of the
            // constructor's list, so this order decides which unconvertible argument is reported
            // first. Keep it in step with the arguments of the routines.
            unsigned int tGrid, xGrid, vGrid, dampingSteps;
            std::string scheme;

            FdArguments(SEXP t, SEXP x, SEXP v, SEXP damping, SEXP name)
            : tGrid(Rcpp::as<unsigned int>(t)), xGrid(Rcpp::as<unsigned int>(x)),
              vGrid(Rcpp::as<unsigned int>(v)), dampingSteps(Rcpp::as<unsigned int>(damping)),
              scheme(Rcpp::as<std::string>(name)) {}

            // Kept apart from the constructor so that conversion happens before guardedEntry and
            // the checks inside it. The scheme name is looked up before the counts are tested,
            // since it is an argument of the call: with an xGrid of 0 and a name the lookup
            // refuses, the name is what gets reported.
            FdSettings checked() const {
                return checkedFdSettings(tGrid, xGrid, vGrid, dampingSteps,
                                         fdmSchemeFromName(scheme));
            }
        };

        SEXP asList(const OptionResults& results) {
            // The names are what R code reads the result by. OptionResults also carries theta,
            // which is not passed on.
            return Rcpp::List::create(
                Rcpp::Named("value") = results.value, Rcpp::Named("delta") = results.delta,
                Rcpp::Named("gamma") = results.gamma,
                Rcpp::Named("impliedVol") = results.impliedVol);
        }
    }
}

using namespace skarvel;

extern "C" SEXP Skarvel_hestonSLVTouchPricer(SEXP referenceDate, SEXP barrier, SEXP touchType,
                                             SEXP payoffType, SEXP payment, SEXP maturityDate,
                                             SEXP hestonProcess, SEXP leverageFct, SEXP tGrid,
                                             SEXP xGrid, SEXP vGrid, SEXP dampingSteps,
                                             SEXP fdmScheme) {
    BEGIN_RCPP
    const auto reference = Rcpp::as<QuantLib::Date>(referenceDate);
    const double level = Rcpp::as<double>(barrier);
    const auto touch = Rcpp::as<std::string>(touchType);
    const auto payout = Rcpp::as<std::string>(payoffType);
    const auto paid = Rcpp::as<std::string>(payment);
    const auto maturity = Rcpp::as<QuantLib::Date>(maturityDate);
    const auto process = Rcpp::as<Rcpp::S4>(hestonProcess);
    const auto leverageFunction = Rcpp::as<Rcpp::Function>(leverageFct);
    const FdArguments grid(tGrid, xGrid, vGrid, dampingSteps, fdmScheme);
    // The surface may stand for an R function that is called back while the solver runs, so
    // building it and pricing with it both happen under the guard. The lambda returns an
    // Rcpp::List, not the bare SEXP of asList, so that the result stays protected from R's garbage
    // collector while the locals are destroyed.
    return guardedEntry([&]() -> Rcpp::List {
        const auto terms = toTouchTerms(touch, payout, paid);
        const auto leverage = localVolSurface(reference, leverageFunction, "leverage");
        const auto fd = grid.checked();
        const auto market = slvMarketFromProcess(reference, process);
        return asList(priceTouchOption(terms, level, maturity, market, leverage, fd));
    });
    END_RCPP
}

extern "C" SEXP Skarvel_hestonSLVDoubleTouchPricer(SEXP referenceDate, SEXP barrierLo,
                                                   SEXP barrierHi, SEXP touchType, SEXP payment,
                                                   SEXP maturityDate, SEXP hestonProcess,
                                                   SEXP leverageFct, SEXP tGrid, SEXP xGrid,
                                                   SEXP vGrid, SEXP dampingSteps,
                                                   SEXP fdmScheme) {
    BEGIN_RCPP
    const auto reference = Rcpp::as<QuantLib::Date>(referenceDate);
    const double lo = Rcpp::as<double>(barrierLo);
    const double hi = Rcpp::as<double>(barrierHi);
    const auto touch = Rcpp::as<std::string>(touchType);
    const auto paid = Rcpp::as<std::string>(payment);
    const auto maturity = Rcpp::as<QuantLib::Date>(maturityDate);
    const auto process = Rcpp::as<Rcpp::S4>(hestonProcess);
    const auto leverageFunction = Rcpp::as<Rcpp::Function>(leverageFct);
    const FdArguments grid(tGrid, xGrid, vGrid, dampingSteps, fdmScheme);
    return guardedEntry([&]() -> Rcpp::List {
        // With two barriers the payout is fixed to cash, which is why this routine has no
        // payoffType argument.
        const auto terms = toTouchTerms(touch, "CASHORNOTHING", paid);
        const auto leverage = localVolSurface(reference, leverageFunction, "leverage");
        const auto fd = grid.checked();
        const auto market = slvMarketFromProcess(reference, process);
        return asList(priceDoubleTouchOption(terms, lo, hi, maturity, market, leverage, fd));
    });
    END_RCPP
}

extern "C" SEXP Skarvel_blackScholesTouchValue(SEXP referenceDate, SEXP barrierLo,
                                               SEXP barrierHi, SEXP touchType, SEXP payoffType,
                                               SEXP payment, SEXP maturityDate, SEXP spot,
                                               SEXP dividendYield, SEXP riskFreeRate,
                                               SEXP volatility) {
    BEGIN_RCPP
    const auto reference = Rcpp::as<QuantLib::Date>(referenceDate);
    const double lo = Rcpp::as<double>(barrierLo);
    const double hi = Rcpp::as<double>(barrierHi);
    const auto terms = toTouchTerms(Rcpp::as<std::string>(touchType),
                                    Rcpp::as<std::string>(payoffType),
                                    Rcpp::as<std::string>(payment));
    const auto process = flatBlackScholesProcess(
        reference, Rcpp::as<double>(spot), Rcpp::as<double>(dividendYield),
        Rcpp::as<double>(riskFreeRate), Rcpp::as<double>(volatility));
    // ISNAN is true for R's NA as well as for NaN, and either becomes QuantLib's null value, the
    // mark of a single barrier. So (90, NA) prices one barrier at 90 and (90, 110) prices two; a
    // single barrier goes in barrierLo even when it lies above the spot.
    return Rcpp::wrap(blackScholesTouchValue(terms, lo,
                                             ISNAN(hi) ? QuantLib::Null<QuantLib::Real>() : hi,
                                             Rcpp::as<QuantLib::Date>(maturityDate), process));
    END_RCPP
}
