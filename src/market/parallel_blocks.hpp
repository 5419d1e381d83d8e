// Independent blocks of work spread over threads. The calling thread (R's)
// runs none of the blocks itself when there are several threads: it waits,
// and between blocks it runs the caller's check (for an interrupt), so that
// nothing but that check ever runs on it while the threads compute.

#ifndef skarvel_market_parallel_blocks_hpp
#define skarvel_market_parallel_blocks_hpp

#include <ql/processes/hestonprocess.hpp>
#include <ql/termstructures/volatility/equityfx/localvoltermstructure.hpp>
#include <ql/types.hpp>
#include <functional>

namespace skarvel {

    //! Runs block(0), ..., block(blocks - 1), each exactly once, on
    //! `threads` threads (the calling thread itself when `threads` is 1).
    //! `betweenBlocks`, if set, runs on the calling thread after each block
    //! completes; an exception it throws stops the blocks not yet started and
    //! is rethrown once the running ones have finished. So is the first
    //! exception of a block. Blocks must not touch R.
    void runBlocks(QuantLib::Size blocks, QuantLib::Size threads,
                   const std::function<void(QuantLib::Size)>& block,
                   const std::function<void()>& betweenBlocks);

    //! Whether the process's curves may be read off R's thread: only the
    //! library's own data curves, which never call R and keep no cache.
    bool curvesReadableFromAnyThread(const QuantLib::HestonProcess& process);

    //! Whether a surface may be read off R's thread: only the library's own
    //! data surfaces (an R function, or QuantLib's Andreasen-Huge surface
    //! with its lazily filled caches, may not).
    bool surfaceReadableFromAnyThread(const QuantLib::LocalVolTermStructure& surface);
}

#endif
