// The checks the finite-difference Heston engines need before they see a grid.

#ifndef skarvel_pricers_fd_grid_hpp
#define skarvel_pricers_fd_grid_hpp

namespace skarvel {

    //! QuantLib's FD Heston engines crash on a spot or variance grid of no
    //! points; refuse those counts with an R error naming the argument.
    inline void checkFdGridSizes(unsigned int xGrid, unsigned int vGrid) {
        if (xGrid == 0)
            Rcpp::stop("xGrid must be at least 1: a spot grid of 0 points cannot be solved");
        if (vGrid == 0)
            Rcpp::stop("vGrid must be at least 1: a variance grid of 0 points cannot be solved");
    }
}

#endif
