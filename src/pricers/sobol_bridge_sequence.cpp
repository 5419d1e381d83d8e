/*
 * Turns each Sobol draw into one flat vector of Brownian increments: the uniforms become normals,
 * each factor's normals go through the bridge, and the increments are stored step by step. The
 * result lives in one buffer, which the next draw overwrites.
 */
#include "pricers/sobol_bridge_sequence.hpp"
#include <ql/models/marketmodels/browniangenerators/sobolbrowniangenerator.hpp>

namespace skarvel {

    namespace {
        constexpr unsigned long sobolSeed = 0;
        constexpr auto sobolDirections = QuantLib::SobolRsg::JoeKuoD7;
        constexpr auto bridgeOrdering = QuantLib::SobolBrownianGenerator::Diagonal;
    }

    // The undrawn generator is declared before its working copy, so it is complete when copied.
    // QuantLib's own generator is built just to read its table of indices.
    SkippableSobolBrownianBridgeRsg::SkippableSobolBrownianBridgeRsg(QuantLib::Size factors,
                                                                     QuantLib::Size steps)
    : factors_(factors), steps_(steps),
      undrawnUniforms_(factors * steps, sobolSeed, sobolDirections), uniforms_(undrawnUniforms_),
      bridge_(steps),
      orderedIndices_(QuantLib::SobolBrownianGenerator(factors, steps, bridgeOrdering,
                                                       sobolSeed, sobolDirections)
                          .orderedIndices()),
      sequence_(std::vector<QuantLib::Real>(factors * steps), 1.0), factorDraws_(steps),
      factorIncrements_(steps) {}

    void SkippableSobolBrownianBridgeRsg::skipTo(std::uint_least32_t n) {
        uniforms_ = undrawnUniforms_;
        uniforms_.skipTo(n);
    }

    const SkippableSobolBrownianBridgeRsg::sample_type&
    SkippableSobolBrownianBridgeRsg::nextSequence() const {
        const std::vector<QuantLib::Real>& uniforms = uniforms_.nextSequence().value;
        for (QuantLib::Size f = 0; f < factors_; ++f) {
            const std::vector<QuantLib::Size>& indices = orderedIndices_[f];
            for (QuantLib::Size j = 0; j < steps_; ++j)
                factorDraws_[j] = inverseNormal_(uniforms[indices[j]]);
            bridge_.transform(factorDraws_.begin(), factorDraws_.end(),
                              factorIncrements_.begin());
            // Increments are laid out by step, then by factor: with 2 factors, step 3 of factor 1
            // goes to 3 * 2 + 1 = 7.
            for (QuantLib::Size j = 0; j < steps_; ++j)
                sequence_.value[j * factors_ + f] = factorIncrements_[j];
        }
        return sequence_;
    }
}
