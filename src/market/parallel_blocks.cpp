/*
 * Hands numbered blocks to worker threads through a shared counter while the calling thread
 * sleeps, wakes as blocks finish and runs the caller's check. Failures on either side are stored
 * as exception pointers, stop further blocks from starting, and are rethrown on the calling thread
 * after the workers are joined. Two type tests tell whether curves and surfaces may be read from
 * those threads.
 */
#include "market/parallel_blocks.hpp"
#include "market/data_term_structures.hpp"
#include "market/edge_value_local_vol_surface.hpp"
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace skarvel {

    namespace {

        // What the threads share: the next block to take, the blocks done,
        // the first failure, and whether to stop taking blocks.
        class BlockQueue {
          public:
            BlockQueue(QuantLib::Size blocks, const std::function<void(QuantLib::Size)>& block)
            : blocks_(blocks), block_(block) {}

            void work() {
                // The atomic increment gives each index to one thread only. With 3 blocks and 2
                // threads the counter ends at 5, since each thread draws one index past the end
                // before leaving. An index drawn after a stop is dropped unrun.
                for (QuantLib::Size i = next_++; i < blocks_ && !stopped_; i = next_++) {
                    try {
                        block_(i);
                    } catch (...) {
                        stop(std::current_exception());
                    }
                    // A block that threw is counted too, after its failure is stored. One
                    // notification is enough because only the calling thread waits.
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++done_;
                    changed_.notify_one();
                }
            }

            //! Waits until more than `seen` blocks are done or the work has
            //! stopped; returns the count done.
            QuantLib::Size waitBeyond(QuantLib::Size seen) {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return done_ > seen || stopped_; });
                return done_;
            }

            void stop(std::exception_ptr failure) {
                std::lock_guard<std::mutex> lock(mutex_);
                // Keeps the first failure only; a null one stops the work without recording a
                // block's failure.
                if (failure && !failure_)
                    failure_ = failure;
                // Set under the mutex so that a waiter between testing its condition and going to
                // sleep cannot miss the wake-up.
                stopped_ = true;
                changed_.notify_one();
            }

            std::exception_ptr failure() {
                std::lock_guard<std::mutex> lock(mutex_);
                return failure_;
            }

          private:
            const QuantLib::Size blocks_;
            // A reference, not a copy: the function must outlive the workers, which runBlocks
            // ensures by joining them before it returns.
            const std::function<void(QuantLib::Size)>& block_;
            std::atomic<QuantLib::Size> next_{0};
            std::atomic<bool> stopped_{false};
            QuantLib::Size done_ = 0;
            std::exception_ptr failure_;
            std::mutex mutex_;
            std::condition_variable changed_;
        };
    }

    void runBlocks(QuantLib::Size blocks, QuantLib::Size threads,
                   const std::function<void(QuantLib::Size)>& block,
                   const std::function<void()>& betweenBlocks) {
        threads = std::min(threads, blocks);
        // Zero blocks also come here and run nothing. An exception simply propagates, leaving the
        // later blocks unstarted.
        if (threads <= 1) {
            for (QuantLib::Size i = 0; i < blocks; ++i) {
                block(i);
                if (betweenBlocks)
                    betweenBlocks();
            }
            return;
        }
        BlockQueue queue(blocks, block);
        std::vector<std::thread> workers;
        workers.reserve(threads);
        // A thread the system refuses to start ends the work, with the
        // started ones joined first (a joinable thread must never be dropped).
        std::exception_ptr callerFailure;
        try {
            for (QuantLib::Size t = 0; t < threads; ++t)
                workers.emplace_back([&queue] { queue.work(); });
        } catch (...) {
            callerFailure = std::current_exception();
            queue.stop(nullptr);
        }
        for (QuantLib::Size done = 0; done < blocks && !queue.failure() && !callerFailure;) {
            // The count may rise by more than one between wake-ups, so one check can cover several
            // finished blocks.
            done = queue.waitBeyond(done);
            if (betweenBlocks) {
                try {
                    betweenBlocks();
                } catch (...) {
                    // Held rather than let through, because unwinding past joinable threads would
                    // terminate the program.
                    callerFailure = std::current_exception();
                    queue.stop(nullptr);
                }
            }
        }
        for (auto& worker : workers)
            worker.join();
        // The caller's own failure takes precedence over one from a block.
        if (callerFailure)
            std::rethrow_exception(callerFailure);
        if (queue.failure())
            std::rethrow_exception(queue.failure());
    }

    namespace {
        template <class Derived, class Base>
        bool isA(const Base& x) {
            return dynamic_cast<const Derived*>(&x) != nullptr;
        }
    }

    bool curvesReadableFromAnyThread(const QuantLib::HestonProcess& process) {
        return isA<ZeroRateCurve>(*process.riskFreeRate().currentLink()) &&
               isA<ZeroRateCurve>(*process.dividendYield().currentLink());
    }

    bool surfaceReadableFromAnyThread(const QuantLib::LocalVolTermStructure& surface) {
        // A list of accepted types: a surface of any other type is answered with false.
        return isA<ConstantLocalVolSurface>(surface) || isA<GridLocalVolSurface>(surface) ||
               isA<EdgeValueLocalVolSurface>(surface) || isA<FunctionLocalVolSurface>(surface);
    }
}
