// Sobol numbers turned into Brownian increments by a Brownian bridge, as
// QuantLib's SobolBrownianBridgeRsg makes them, draw for draw and bit for
// bit, but able to start at any draw: QuantLib's generator can only go on
// from its last draw, so paths could not be split between threads.

#ifndef skarvel_pricers_sobol_bridge_sequence_hpp
#define skarvel_pricers_sobol_bridge_sequence_hpp

#include <ql/math/distributions/normaldistribution.hpp>
#include <ql/math/randomnumbers/sobolrsg.hpp>
#include <ql/methods/montecarlo/brownianbridge.hpp>
#include <ql/methods/montecarlo/sample.hpp>
#include <cstdint>
#include <vector>

namespace skarvel {

    //! The sequence of SobolBrownianBridgeRsg(factors, steps) with its
    //! defaults (diagonal ordering, seed 0, Joe-Kuo D7 direction integers),
    //! usable as the generator of QuantLib's MultiPathGenerator. Copies share
    //! nothing mutable, so each thread draws from a copy of its own.
    class SkippableSobolBrownianBridgeRsg {
      public:
        typedef QuantLib::Sample<std::vector<QuantLib::Real>> sample_type;

        SkippableSobolBrownianBridgeRsg(QuantLib::Size factors, QuantLib::Size steps);

        //! The next draw is draw number `n` of the sequence, counting from 0,
        //! whatever was drawn before.
        void skipTo(std::uint_least32_t n);

        const sample_type& nextSequence() const;
        const sample_type& lastSequence() const { return sequence_; }
        QuantLib::Size dimension() const { return factors_ * steps_; }

      private:
        QuantLib::Size factors_, steps_;
        //! SobolRsg::skipTo(n) makes draw n the next one only before the
        //! first draw; each skip starts again from this undrawn copy.
        QuantLib::SobolRsg undrawnUniforms_;
        QuantLib::SobolRsg uniforms_;
        QuantLib::InverseCumulativeNormal inverseNormal_;
        QuantLib::BrownianBridge bridge_;
        //! orderedIndices_[f][j]: the Sobol dimension of factor f at step j
        //! before bridging, in QuantLib's diagonal ordering.
        std::vector<std::vector<QuantLib::Size>> orderedIndices_;
        mutable sample_type sequence_;
        mutable std::vector<QuantLib::Real> factorDraws_, factorIncrements_;
    };
}

#endif
