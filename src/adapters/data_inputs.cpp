#include "adapters/data_inputs.hpp"
#include "adapters/andreasen_huge_routines.hpp"
#include "interop/data_list.hpp"
#include "adapters/instance_registry.hpp"
#include "market/adjusted_local_vol_surfaces.hpp"
#include "market/data_term_structures.hpp"
#include "market/edge_value_local_vol_surface.hpp"
#include "adapters/rfunction_term_structures.hpp"
#include <cmath>
#include <cstring>
#include <vector>

namespace skarvel {

    namespace {

        // The data of a "skarvelData" attribute. Reading never raises an R
        // error, and holds the data to what the R function that makes it
        // accepts: an element that is absent, not of the expected form or
        // out of range reads as absent, and the function is then called back
        // instead.
        class DataInput {
          public:
            explicit DataInput(SEXP data) : data_(data) {}

            SEXP element(const char* name) const { return listElement(data_, name); }

            //! The element's finite doubles, at least `minLength` of them.
            bool numbers(const char* name, std::vector<double>& values,
                         R_xlen_t minLength = 1) const {
                return finiteDoubles(element(name), values, minLength);
            }

            bool number(const char* name, double& value) const {
                std::vector<double> values;
                if (!numbers(name, values) || values.size() != 1)
                    return false;
                value = values.front();
                return true;
            }

            //! The element's nodes: finite and strictly increasing.
            bool nodes(const char* name, std::vector<double>& values,
                       R_xlen_t minLength) const {
                if (!numbers(name, values, minLength))
                    return false;
                for (std::size_t i = 1; i < values.size(); ++i)
                    if (!(values[i] > values[i - 1]))
                        return false;
                return true;
            }

            //! The whole list.
            SEXP list() const { return data_; }

          private:
            SEXP data_;
        };

        template <class TermStructure>
        using Builder = ext::shared_ptr<TermStructure> (*)(const QuantLib::Date&,
                                                              const DataInput&,
                                                              const std::string& role);

        template <class TermStructure>
        struct Kind {
            const char* name;
            Builder<TermStructure> build;
        };

        // A flat rate: "rate", one number.
        ext::shared_ptr<QuantLib::YieldTermStructure>
        flatRateCurve(const QuantLib::Date& referenceDate, const DataInput& data,
                  const std::string&) {
            double rate;
            if (!data.number("rate", rate))
                return {};
            return ext::make_shared<ZeroRateCurve>(referenceDate, std::vector<double>{0.0},
                                                   std::vector<double>{rate});
        }

        // A zero-rate table: "times" (increasing year fractions) and
        // "rates", as many.
        ext::shared_ptr<QuantLib::YieldTermStructure>
        zeroRateTableCurve(const QuantLib::Date& referenceDate, const DataInput& data,
                  const std::string&) {
            std::vector<double> times, rates;
            if (!data.nodes("times", times, 1) || times.front() < 0.0 ||
                !data.numbers("rates", rates) || rates.size() != times.size())
                return {};
            return ext::make_shared<ZeroRateCurve>(referenceDate, std::move(times),
                                                   std::move(rates));
        }

        // The largest constant leverage or local volatility the pricers take.
        constexpr double maxConstantSurface = 5.0;

        // A constant surface: "value", one number in (0, 5].
        ext::shared_ptr<QuantLib::LocalVolTermStructure>
        constantSurface(const QuantLib::Date& referenceDate, const DataInput& data,
                  const std::string&) {
            double value;
            if (!data.number("value", value) || !(value > 0.0 && value <= maxConstantSurface))
                return {};
            return ext::make_shared<ConstantLocalVolSurface>(referenceDate, value);
        }

        // Whether `x` is a matrix of `rows` by `columns`.
        bool hasDimensions(SEXP x, std::size_t rows, std::size_t columns) {
            SEXP dim = Rf_getAttrib(x, R_DimSymbol);
            return TYPEOF(dim) == INTSXP && Rf_xlength(dim) == 2 &&
                   INTEGER(dim)[0] == static_cast<int>(rows) &&
                   INTEGER(dim)[1] == static_cast<int>(columns);
        }

        // A table: "times" and "spots" (increasing, two or more each) and
        // "values", the times-by-spots matrix of positive values.
        ext::shared_ptr<GridLocalVolSurface> gridSurfaceFromData(const QuantLib::Date& referenceDate,
                                                                 const DataInput& data) {
            std::vector<double> times, spots, values;
            if (!data.nodes("times", times, 2) || !data.nodes("spots", spots, 2) ||
                !data.numbers("values", values) ||
                !hasDimensions(data.element("values"), times.size(), spots.size()))
                return {};
            for (double v : values)
                if (!(v > 0.0))
                    return {};
            return ext::make_shared<GridLocalVolSurface>(referenceDate, std::move(times),
                                                         std::move(spots), std::move(values));
        }

        ext::shared_ptr<QuantLib::LocalVolTermStructure>
        gridSurface(const QuantLib::Date& referenceDate, const DataInput& data,
                    const std::string&) {
            return gridSurfaceFromData(referenceDate, data);
        }

        // The surface of a live module instance: "model", the external
        // pointer of the instance, registered under the kind's name.
        template <const char* kind>
        ext::shared_ptr<QuantLib::LocalVolTermStructure>
        instanceSurface(const QuantLib::Date& referenceDate, const DataInput& data,
                        const std::string& role) {
            SEXP model = data.element("model");
            if (TYPEOF(model) != EXTPTRSXP)
                return {};
            const InstanceSurface* surface =
                liveInstanceSurface(R_ExternalPtrAddr(model), kind);
            if (surface == nullptr)
                return {};
            return ext::make_shared<FunctionLocalVolSurface>(referenceDate, *surface, role);
        }

        bool extrapolationOfCode(double code, QuantLib::FixedLocalVolSurface::Extrapolation& e) {
            using QuantLib::FixedLocalVolSurface;
            if (code != FixedLocalVolSurface::ConstantExtrapolation &&
                code != FixedLocalVolSurface::InterpolatorDefaultExtrapolation)
                return false;
            e = static_cast<FixedLocalVolSurface::Extrapolation>(static_cast<int>(code));
            return true;
        }

        // The saved grid of a calibrated model's leverage (a model read back
        // from a file): "times" (increasing), "spots" (a list of one
        // increasing spot vector per time), "values" (a matrix of spots by
        // times) and "lowerExtrapolation", "upperExtrapolation" (QuantLib's
        // codes), rebuilt into the surface the model read.
        ext::shared_ptr<QuantLib::LocalVolTermStructure>
        savedLeverage(const QuantLib::Date& referenceDate, const DataInput& data,
                      const std::string&) {
            std::vector<double> times, values;
            double lower, upper;
            SEXP spotList = data.element("spots");
            SEXP dims = Rf_getAttrib(data.element("values"), R_DimSymbol);
            if (!data.nodes("times", times, 1) || !data.numbers("values", values) ||
                !data.number("lowerExtrapolation", lower) ||
                !data.number("upperExtrapolation", upper) ||
                TYPEOF(spotList) != VECSXP ||
                Rf_xlength(spotList) != static_cast<R_xlen_t>(times.size()) ||
                TYPEOF(dims) != INTSXP || Rf_xlength(dims) != 2 ||
                INTEGER(dims)[1] != static_cast<int>(times.size()) || INTEGER(dims)[0] < 2)
                return {};
            const std::size_t rows = INTEGER(dims)[0];
            using Extrapolation = QuantLib::FixedLocalVolSurface::Extrapolation;
            Extrapolation lowerCode, upperCode;
            if (!extrapolationOfCode(lower, lowerCode) || !extrapolationOfCode(upper, upperCode))
                return {};
            std::vector<std::vector<double>> spots(times.size());
            for (std::size_t i = 0; i < times.size(); ++i) {
                SEXP node = VECTOR_ELT(spotList, i);
                if (TYPEOF(node) != REALSXP || static_cast<std::size_t>(Rf_xlength(node)) != rows)
                    return {};
                spots[i].assign(REAL(node), REAL(node) + rows);
                // Non-decreasing: QuantLib's first node holds every spot at the
                // spot of the day.
                for (std::size_t j = 0; j < rows; ++j)
                    if (!std::isfinite(spots[i][j]) || (j > 0 && spots[i][j] < spots[i][j - 1]))
                        return {};
            }
            QuantLib::Matrix table(rows, times.size());
            for (std::size_t i = 0; i < times.size(); ++i)
                for (std::size_t j = 0; j < rows; ++j)
                    table[j][i] = values[i * rows + j];
            try {
                return edgeValueSurfaceFromGrid(referenceDate, times, spots, table, lowerCode,
                                                upperCode);
            } catch (const std::exception&) {
                return {};
            }
        }

        // An Andreasen-Huge calibration (adapters/andreasen_huge_routines.hpp):
        // the surface its pointer holds, or one calibrated again from its
        // quotes, curves and settings; data it cannot calibrate from is left
        // to the function, which says why.
        ext::shared_ptr<QuantLib::LocalVolTermStructure>
        andreasenHugeSurface(const QuantLib::Date&, const DataInput& data,
                             const std::string&) {
            try {
                return andreasenHugeLocalVolFromData(data.list());
            } catch (const std::exception&) {
                return {};
            }
        }

        // The surface of the function in the element "surface", native or
        // called back as any local volatility.
        ext::shared_ptr<QuantLib::LocalVolTermStructure>
        innerSurface(const QuantLib::Date& referenceDate, const DataInput& data,
                     const std::string& role) {
            SEXP f = data.element("surface");
            if (TYPEOF(f) != CLOSXP)
                return {};
            return localVolSurface(referenceDate, Rcpp::Function(f), role);
        }

        // A capped surface: "surface", a function, and "cap", a positive number.
        ext::shared_ptr<QuantLib::LocalVolTermStructure>
        cappedSurface(const QuantLib::Date& referenceDate, const DataInput& data,
                      const std::string& role) {
            double cap;
            if (!data.number("cap", cap) || !(cap > 0))
                return {};
            auto surface = innerSurface(referenceDate, data, role);
            if (!surface)
                return {};
            return ext::make_shared<CappedLocalVolSurface>(std::move(surface), cap);
        }

        // A surface read part of a step later: "surface", a function,
        // "times", the increasing nodes of the time grid (two or more), and
        // "fraction" of a step in (0, 1] (absent in data saved before it
        // existed: a whole step).
        ext::shared_ptr<QuantLib::LocalVolTermStructure>
        stepAheadSurface(const QuantLib::Date& referenceDate, const DataInput& data,
                         const std::string& role) {
            std::vector<double> times;
            if (!data.nodes("times", times, 2))
                return {};
            double fraction = 1.0;
            if (data.element("fraction") != R_NilValue &&
                (!data.number("fraction", fraction) || !(fraction > 0.0 && fraction <= 1.0)))
                return {};
            auto surface = innerSurface(referenceDate, data, role);
            if (!surface)
                return {};
            return ext::make_shared<StepAheadLocalVolSurface>(std::move(surface),
                                                              std::move(times), fraction);
        }

        const Kind<QuantLib::YieldTermStructure> curveKinds[] = {
            {"flatRate", &flatRateCurve},
            {"zeroCurve", &zeroRateTableCurve},
        };

        const Kind<QuantLib::LocalVolTermStructure> surfaceKinds[] = {
            {"constantSurface", &constantSurface},
            {"gridSurface", &gridSurface},
            {calibratedModelKind, &instanceSurface<calibratedModelKind>},
            {hestonLocalVolSurfaceKind, &instanceSurface<hestonLocalVolSurfaceKind>},
            {"andreasenHuge", &andreasenHugeSurface},
            {savedLeverageKind, &savedLeverage},
            {"cappedSurface", &cappedSurface},
            {"stepAheadSurface", &stepAheadSurface},
        };

        // The native term structure of f's data, or null when f carries no
        // data of a kind in `kinds`.
        template <class TermStructure, std::size_t N>
        ext::shared_ptr<TermStructure>
        nativeTermStructure(const Kind<TermStructure> (&kinds)[N],
                            const QuantLib::Date& referenceDate, SEXP f,
                            const std::string& role) {
            static SEXP attribute = Rf_install("skarvelData");
            SEXP data = Rf_getAttrib(f, attribute);
            if (TYPEOF(data) != VECSXP)
                return {};
            const DataInput input(data);
            SEXP kind = input.element("kind");
            if (TYPEOF(kind) != STRSXP || Rf_xlength(kind) != 1 ||
                STRING_ELT(kind, 0) == NA_STRING)
                return {};
            for (const auto& entry : kinds)
                if (std::strcmp(CHAR(STRING_ELT(kind, 0)), entry.name) == 0)
                    return entry.build(referenceDate, input, role);
            return {};
        }
    }

    ext::shared_ptr<QuantLib::LocalVolTermStructure> savedLeverageSurface(SEXP data) {
        if (TYPEOF(data) != VECSXP)
            return {};
        return savedLeverage(QuantLib::Date(1, QuantLib::January, 2000), DataInput(data),
                             "leverage");
    }

    Vocabulary dataKindVocabulary() {
        Vocabulary kinds{{}, "unknown data kind"};
        for (const auto& kind : curveKinds)
            kinds.words.emplace_back(kind.name);
        for (const auto& kind : surfaceKinds)
            kinds.words.emplace_back(kind.name);
        return kinds;
    }

    ext::shared_ptr<GridLocalVolSurface> gridSurfaceOf(SEXP data) {
        if (TYPEOF(data) != VECSXP)
            return {};
        return gridSurfaceFromData(QuantLib::Date(1, QuantLib::January, 2000), DataInput(data));
    }

    ext::shared_ptr<QuantLib::YieldTermStructure>
    rateCurve(const QuantLib::Date& referenceDate, const Rcpp::Function& r,
              const std::string& role) {
        if (auto curve = nativeTermStructure(curveKinds, referenceDate, r, role))
            return curve;
        return ext::make_shared<ZeroYieldTermStructure>(referenceDate, r, role);
    }

    ext::shared_ptr<QuantLib::LocalVolTermStructure>
    localVolSurface(const QuantLib::Date& referenceDate, const Rcpp::Function& f,
                    const std::string& role) {
        if (auto surface = nativeTermStructure(surfaceKinds, referenceDate, f, role))
            return surface;
        return ext::make_shared<LocalVolSurface>(referenceDate, f, role);
    }
}
