// The guard of an entry point that can call back into R. It sets up one
// R-level handler for the whole entry, so that each callback made under it
// (interop/callback.cpp) costs no more than a bare R evaluation, while an R
// error, an interrupt or any other R jump out of a callback first unwinds the
// C++ frames in between and then goes on as R intended.
//
// How a pricer or model uses it: wrap its body, after argument conversion, as
//   return guardedEntry([&] { ...build, price, return the list... });
// A calibrated model's leverageFunction is guarded only until its calibration
// has succeeded: afterwards it never calls R and must not pay the guard.

#ifndef skarvel_interop_guard_hpp
#define skarvel_interop_guard_hpp

#include <utility>

namespace skarvel {

    namespace detail {
        //! Runs body(data) under the entry's R handler; rethrows what it threw.
        void runGuarded(void (*body)(void*), void* data);
    }

    //! body() run under the entry guard; returns its result (default
    //! constructible: an Rcpp::List or a double) or rethrows its exception.
    template <class Body>
    auto guardedEntry(Body&& body) -> decltype(body()) {
#ifdef SKARVEL_PER_CALL_GUARD
        // Benchmark build: every callback falls back to the per-call guard.
        return body();
#else
        using Result = decltype(body());
        struct Evaluation {
            Body& body;
            Result result;
        } evaluation{body, Result()};
        detail::runGuarded(
            [](void* data) {
                auto* e = static_cast<Evaluation*>(data);
                e->result = e->body();
            },
            &evaluation);
        return std::move(evaluation.result);
#endif
    }
}

#endif
