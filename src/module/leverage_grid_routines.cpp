// .Call routine reading the grid of a calibrated model's leverage function,
// for the health check that the R side makes after a calibration.

#include "module/leverage_grid_routines.hpp"
#include "models/heston_slv_fdm_model.hpp"
#include "models/heston_slv_mc_model.hpp"
#include <ql/termstructures/volatility/equityfx/fixedlocalvolsurface.hpp>
#include <cstring>

namespace skarvel {

    namespace {

        // The grid of a FixedLocalVolSurface is protected; a derived class may
        // name its members, and a pointer to a member reads them on any object
        // of the base class.
        struct FixedSurfaceGrid : QuantLib::FixedLocalVolSurface {
            static const std::vector<QuantLib::Time>& times(const FixedLocalVolSurface& s) {
                return s.*(&FixedSurfaceGrid::times_);
            }
            static const QuantLib::Matrix& values(const FixedLocalVolSurface& s) {
                return *(s.*(&FixedSurfaceGrid::localVolMatrix_));
            }
            static const std::vector<QuantLib::ext::shared_ptr<std::vector<QuantLib::Real> > >&
            spots(const FixedLocalVolSurface& s) {
                return s.*(&FixedSurfaceGrid::strikes_);
            }
        };

        template <class Model>
        boost::shared_ptr<QuantLib::LocalVolTermStructure> leverageOf(SEXP pointer) {
            const auto* model = static_cast<const Model*>(R_ExternalPtrAddr(pointer));
            if (model == nullptr)
                Rcpp::stop("the model's native object is gone (a restored workspace?)");
            return model->calibratedLeverage();
        }

        // list(times, spots: a list of one spot vector per time, values: a
        // matrix of spots by times).
        SEXP gridOf(const QuantLib::FixedLocalVolSurface& surface) {
            const auto& times = FixedSurfaceGrid::times(surface);
            const auto& values = FixedSurfaceGrid::values(surface);
            const auto& spots = FixedSurfaceGrid::spots(surface);
            Rcpp::List spotGrids(spots.size());
            for (std::size_t i = 0; i < spots.size(); ++i)
                spotGrids[i] = Rcpp::NumericVector(spots[i]->begin(), spots[i]->end());
            Rcpp::NumericMatrix grid(values.rows(), values.columns());
            for (std::size_t j = 0; j < values.rows(); ++j)
                for (std::size_t i = 0; i < values.columns(); ++i)
                    grid(j, i) = values[j][i];
            return Rcpp::List::create(
                Rcpp::Named("times") = Rcpp::NumericVector(times.begin(), times.end()),
                Rcpp::Named("spots") = spotGrids, Rcpp::Named("values") = grid);
        }
    }
}

extern "C" SEXP Skarvel_calibratedLeverageGrid(SEXP pointer, SEXP className) {
    using namespace skarvel;
    BEGIN_RCPP
    if (TYPEOF(pointer) != EXTPTRSXP)
        Rcpp::stop("pointer must be the external pointer of a calibrated model");
    const std::string name = Rcpp::as<std::string>(className);
    boost::shared_ptr<QuantLib::LocalVolTermStructure> leverage;
    if (name == "HestonSLVFDMModel")
        leverage = leverageOf<HestonSLVFDMModel>(pointer);
    else if (name == "HestonSLVMCModel")
        leverage = leverageOf<HestonSLVMCModel>(pointer);
    else
        Rcpp::stop("unknown model class: " + name);
    if (!leverage)
        return R_NilValue;
    const auto fixed = boost::dynamic_pointer_cast<QuantLib::FixedLocalVolSurface>(leverage);
    if (!fixed)
        Rcpp::stop("the calibrated leverage is not a table");
    return gridOf(*fixed);
    END_RCPP
}
