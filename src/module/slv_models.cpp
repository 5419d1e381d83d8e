/*
 * Builds QuantLib's two Heston SLV calibration models from R parameter objects. Each build() reads
 * the slots into a settings struct, checks the settings and only then makes the market from the
 * local volatility function and the process, so a bad parameter is reported before a bad market
 * input. The finite-difference build also passes on a density obtained from the same parameter
 * object. The caller owns the model it receives.
 */
#include "module/slv_models.hpp"
#include "interop/conversions.hpp"
#include "module/density_routines.hpp"
#include "adapters/heston_process.hpp"
#include "market/fdm_scheme.hpp"
#include "models/heston_slv_fdm_model.hpp"
#include "models/heston_slv_mc_model.hpp"

namespace skarvel {

    namespace {

        // The slots of a HestonSLVFDMParams object, read in the order they
        // are declared: the three names first, then the numbers.
        QuantLib::HestonSLVFokkerPlanckFdmParams fokkerPlanckParams(const Rcpp::S4& params) {
            // The class is checked first, so that an object of another class gets this message
            // rather than an error about a slot.
            if (!isOfClass(params, "HestonSLVFDMParams"))
                Rcpp::stop("Last parameter needs to be of type HestonSLVFDMParams");
            // The three names are the last fields of the struct but are to be read first, so they
            // are held in locals; read inside the braces below, they would come after the numbers.
            const auto greensAlgorithm =
                greensAlgorithmFromName(readSlot<std::string>(params, "greensAlgorithm"));
            const auto transformation =
                transformationFromName(readSlot<std::string>(params, "transformationType"));
            const auto scheme = fdmSchemeFromName(readSlot<std::string>(params, "fdmSchemeType"));

            // A braced list is evaluated left to right, so the slots are read
            // in field order. No Rannacher steps: implicit Euler only for
            // QuantLib's first two time steps.
            const QuantLib::Size nRannacherTimeSteps = 0;
            // The values are matched to QuantLib's fields by position alone. Neighbours often
            // share a type, so exchanging xGrid and vGrid would still compile. The Rannacher
            // count, which has no slot, must stay sixth, right after tStepNumberDecay.
            return {readSlot<unsigned int>(params, "xGrid"),
                    readSlot<unsigned int>(params, "vGrid"),
                    readSlot<unsigned int>(params, "tMaxStepsPerYear"),
                    readSlot<unsigned int>(params, "tMinStepsPerYear"),
                    readSlot<double>(params, "tStepNumberDecay"),
                    nRannacherTimeSteps,
                    readSlot<unsigned int>(params, "predictionCorrectionSteps"),
                    readSlot<double>(params, "x0Density"),
                    readSlot<double>(params, "localVolEpsProb"),
                    readSlot<unsigned int>(params, "maxIntegrationIterations"),
                    readSlot<double>(params, "vLowerEps"),
                    readSlot<double>(params, "vUpperEps"),
                    readSlot<double>(params, "vMin"),
                    readSlot<double>(params, "v0Density"),
                    readSlot<double>(params, "vLowerBoundDensity"),
                    readSlot<double>(params, "vUpperBoundDensity"),
                    readSlot<double>(params, "leverageFctPropEps"),
                    greensAlgorithm,
                    transformation,
                    scheme};
        }

        // The optional slot "mandatoryDates": none without the slot, or when
        // it holds the single NA of a HestonSLVMCParams() whose dates the R
        // constructor chooses.
        std::vector<QuantLib::Date> mandatoryDates(const Rcpp::S4& params) {
            SEXP value = slotValue(params, "mandatoryDates");
            std::vector<QuantLib::Date> dates;
            // The length is tested before the value, so scalarAsDouble sees only a single element.
            // A slot of length zero passes this test and still gives no dates, since the loop has
            // nothing to read.
            if (value == R_UnboundValue ||
                (Rf_xlength(value) == 1 && ISNAN(scalarAsDouble(value))))
                return dates;
            // The slot is read as plain day numbers, and each goes back to an R value for the Date
            // converter. Order and duplicates are kept: three numbers give three dates.
            for (double days : Rcpp::NumericVector(value))
                dates.push_back(Rcpp::as<QuantLib::Date>(Rcpp::wrap(days)));
            return dates;
        }

        MonteCarloCalibrationSettings monteCarloSettings(const Rcpp::S4& params) {
            if (!isOfClass(params, "HestonSLVMCParams"))
                Rcpp::stop("Last parameter needs to be of type HestonSLVMCParams");
            // Reading the slots into locals one by one fixes their order, and so which bad slot is
            // reported first; the dates come last.
            const bool qmc = readSlot<bool>(params, "qmc");
            const QuantLib::Size timeStepsPerYear =
                readSlot<unsigned int>(params, "timeStepsPerYear");
            const QuantLib::Size nBins = readSlot<unsigned int>(params, "nBins");
            const QuantLib::Size calibrationPaths =
                readSlot<unsigned int>(params, "calibrationPaths");
            return {qmc, timeStepsPerYear, nBins, calibrationPaths, mandatoryDates(params)};
        }
    }

    std::unique_ptr<QuantLib::HestonSLVFDMModel> FokkerPlanckCalibration::build(
        const QuantLib::Date& referenceDate, const QuantLib::Date& endDate,
        const Rcpp::Function& localVol, const Rcpp::S4& hestonProcess,
        const Rcpp::S4& params) {
        const auto fdmParams = fokkerPlanckParams(params);
        checkFokkerPlanckGrid(fdmParams);
        // Both builds make their market through this same call, so the two models start from
        // inputs converted in the same way.
        const auto market = slvCalibrationMarket(referenceDate, localVol, hestonProcess);
        return fokkerPlanckCalibrationModel(market, endDate, fdmParams,
                                            keptDensityOf(params));
    }

    std::unique_ptr<QuantLib::HestonSLVMCModel> MonteCarloCalibration::build(
        const QuantLib::Date& referenceDate, const QuantLib::Date& endDate,
        const Rcpp::Function& localVol, const Rcpp::S4& hestonProcess,
        const Rcpp::S4& params) {
        const auto settings = monteCarloSettings(params);
        checkMonteCarloSettings(settings);
        const auto market = slvCalibrationMarket(referenceDate, localVol, hestonProcess);
        // Only the settings are passed on, as they already hold all that this method takes from
        // `params`.
        return monteCarloCalibrationModel(market, endDate, settings);
    }
}
