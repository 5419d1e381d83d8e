// .Call routine reading the grid of a calibrated model's leverage function,
// for the health check that the R side makes after a calibration.

#include "module/leverage_grid_routines.hpp"
#include "module/slv_models.hpp"
#include "market/edge_value_local_vol_surface.hpp"
#include <cstring>

namespace skarvel {

    namespace {

        // The pointer is followed only if it holds a live instance of the
        // class named: R code can put any external pointer in its place.
        template <class Model>
        ext::shared_ptr<QuantLib::LocalVolTermStructure> leverageOf(SEXP pointer,
                                                                    const std::string& name) {
            const void* address = R_ExternalPtrAddr(pointer);
            if (address == nullptr)
                Rcpp::stop("the model's native object is gone (a restored workspace?)");
            const auto* model = liveInstance<Model>(address);
            if (model == nullptr)
                Rcpp::stop("pointer is not a live " + name + " of this session");
            return model->calibratedLeverage();
        }

        // list(times, spots: a list of one spot vector per time, values: a
        // matrix of spots by times, and QuantLib's codes of the extrapolation
        // below and above each node's spots).
        SEXP gridOf(const QuantLib::FixedLocalVolSurface& surface) {
            const FixedLocalVolGrid grid = fixedLocalVolGrid(surface);
            const auto& times = grid.times;
            const auto& values = grid.values;
            const auto& spots = grid.spots;
            Rcpp::List spotGrids(spots.size());
            for (std::size_t i = 0; i < spots.size(); ++i)
                spotGrids[i] = Rcpp::NumericVector(spots[i]->begin(), spots[i]->end());
            Rcpp::NumericMatrix table(values.rows(), values.columns());
            for (std::size_t j = 0; j < values.rows(); ++j)
                for (std::size_t i = 0; i < values.columns(); ++i)
                    table(j, i) = values[j][i];
            return Rcpp::List::create(
                Rcpp::Named("times") = Rcpp::NumericVector(times.begin(), times.end()),
                Rcpp::Named("spots") = spotGrids, Rcpp::Named("values") = table,
                Rcpp::Named("lowerExtrapolation") = static_cast<double>(grid.lowerExtrapolation),
                Rcpp::Named("upperExtrapolation") = static_cast<double>(grid.upperExtrapolation));
        }
    }
}

extern "C" SEXP Skarvel_calibratedLeverageGrid(SEXP pointer, SEXP className) {
    using namespace skarvel;
    BEGIN_RCPP
    if (TYPEOF(pointer) != EXTPTRSXP)
        Rcpp::stop("pointer must be the external pointer of a calibrated model");
    const std::string name = Rcpp::as<std::string>(className);
    ext::shared_ptr<QuantLib::LocalVolTermStructure> leverage;
    if (name == "HestonSLVFDMModel")
        leverage = leverageOf<HestonSLVFDMModel>(pointer, name);
    else if (name == "HestonSLVMCModel")
        leverage = leverageOf<HestonSLVMCModel>(pointer, name);
    else
        Rcpp::stop("unknown model class: " + name);
    if (!leverage)
        return R_NilValue;
    const auto read = ext::dynamic_pointer_cast<EdgeValueLocalVolSurface>(leverage);
    if (!read)
        Rcpp::stop("the calibrated leverage is not a table");
    return gridOf(read->table());
    END_RCPP
}
