/*
 * Validates a requested thread count, puts it in place of OpenMP's current one and returns the
 * previous count, so that a second call can restore it.
 */
#include "interop/threads.hpp"
#ifdef _OPENMP
#include <omp.h>
#endif

namespace skarvel {

    SEXP setOpenMPThreads(SEXP threads) {
        BEGIN_RCPP
        const int count = Rf_asInteger(threads);
        if (count == NA_INTEGER || count < 1)
            Rcpp::stop("threads must be a positive number of OpenMP threads");
#ifdef _OPENMP
        const int before = omp_get_max_threads();
        omp_set_num_threads(count);
#else
        const int before = 1;
#endif
        return Rcpp::wrap(before);
        END_RCPP
    }
}
