/*
 * Wraps QuantLib's Brownian generators so that a long simulation can stop between draws. The
 * factory has its inner factory create the real generator, then returns a wrapper that forwards
 * each call to it.
 */
#include "models/interruptible_brownian_generator.hpp"
#include "market/interruption.hpp"

namespace skarvel {

    namespace {

        class InterruptibleBrownianGenerator : public QuantLib::BrownianGenerator {
          public:
            explicit InterruptibleBrownianGenerator(
                ext::shared_ptr<QuantLib::BrownianGenerator> generator)
            : generator_(std::move(generator)) {}

            // The interruption point comes before the draw, so the wrapped generator has not yet
            // advanced when it runs. The returned weight passes through unchanged.
            QuantLib::Real nextStep(std::vector<QuantLib::Real>& increments) override {
                interruptionPoint();
                return generator_->nextStep(increments);
            }
            QuantLib::Real nextPath() override {
                interruptionPoint();
                return generator_->nextPath();
            }
            // The size queries draw nothing and so have no interruption point.
            QuantLib::Size numberOfFactors() const override {
                return generator_->numberOfFactors();
            }
            QuantLib::Size numberOfSteps() const override {
                return generator_->numberOfSteps();
            }

          private:
            ext::shared_ptr<QuantLib::BrownianGenerator> generator_;
        };
    }

    InterruptibleBrownianGeneratorFactory::InterruptibleBrownianGeneratorFactory(
        ext::shared_ptr<QuantLib::BrownianGeneratorFactory> factory)
    : factory_(std::move(factory)) {}

    ext::shared_ptr<QuantLib::BrownianGenerator>
    InterruptibleBrownianGeneratorFactory::create(QuantLib::Size factors,
                                                  QuantLib::Size steps) const {
        // The wrapper holds the new generator itself and no reference to this factory, so it can
        // outlive it.
        return ext::make_shared<InterruptibleBrownianGenerator>(factory_->create(factors, steps));
    }
}
