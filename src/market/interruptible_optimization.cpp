/*
 * Lets a user interrupt stop an optimizer between evaluations. The problem's cost function is
 * wrapped in one that checks before it forwards, the given method minimizes a second problem built
 * on that wrapper, and the outcome is copied back into the caller's problem.
 */
#include "market/interruptible_optimization.hpp"
#include "market/interruption.hpp"
#include <ql/math/optimization/costfunction.hpp>
#include <ql/math/optimization/problem.hpp>

namespace skarvel {

    namespace {

        // The problem's cost function with a check before each evaluation.
        // An evaluation costs far more than the check: no counting here.
        class InterruptibleCostFunction : public QuantLib::CostFunction {
          public:
            // Only a reference is kept, so the wrapped cost function must outlive this object.
            explicit InterruptibleCostFunction(const QuantLib::CostFunction& cost)
            : cost_(cost) {}

            QuantLib::Real value(const QuantLib::Array& x) const override {
                checkInterruption();
                return cost_.value(x);
            }
            QuantLib::Array values(const QuantLib::Array& x) const override {
                checkInterruption();
                return cost_.values(x);
            }
            void gradient(QuantLib::Array& grad, const QuantLib::Array& x) const override {
                checkInterruption();
                cost_.gradient(grad, x);
            }
            // The combined and derivative calls are forwarded one by one so that the wrapped
            // function's own versions run; the inherited defaults would use finite differences
            // instead of any analytic derivatives it defines.
            QuantLib::Real valueAndGradient(QuantLib::Array& grad,
                                            const QuantLib::Array& x) const override {
                checkInterruption();
                return cost_.valueAndGradient(grad, x);
            }
            void jacobian(QuantLib::Matrix& jac, const QuantLib::Array& x) const override {
                checkInterruption();
                cost_.jacobian(jac, x);
            }
            QuantLib::Array valuesAndJacobian(QuantLib::Matrix& jac,
                                              const QuantLib::Array& x) const override {
                checkInterruption();
                return cost_.valuesAndJacobian(jac, x);
            }
            // Passes on the wrapped function's step size; nothing is evaluated here, hence no
            // check.
            QuantLib::Real finiteDifferenceEpsilon() const override {
                return cost_.finiteDifferenceEpsilon();
            }

          private:
            const QuantLib::CostFunction& cost_;
        };
    }

    InterruptibleOptimizationMethod::InterruptibleOptimizationMethod(
        ext::shared_ptr<QuantLib::OptimizationMethod> method)
    : method_(std::move(method)) {}

    QuantLib::EndCriteria::Type
    InterruptibleOptimizationMethod::minimize(QuantLib::Problem& problem,
                                              const QuantLib::EndCriteria& endCriteria) {
        InterruptibleCostFunction cost(problem.costFunction());
        // The search starts from the caller's current value and under the same constraint. The
        // problem refers to cost without copying it, so cost is declared first and outlives it.
        QuantLib::Problem checked(cost, problem.constraint(), problem.currentValue());
        const QuantLib::EndCriteria::Type end = method_->minimize(checked, endCriteria);
        // The method has changed only the second problem, so its point and function value are
        // carried over here. An Interruption thrown from minimize skips both lines and leaves the
        // caller's values as they were.
        problem.setCurrentValue(checked.currentValue());
        problem.setFunctionValue(checked.functionValue());
        return end;
    }
}
