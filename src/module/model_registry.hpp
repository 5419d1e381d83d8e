// The calibrated SLV model instances alive in this session, by the address R
// holds them at. A function that stands for a model's leverage carries that
// address; only an address found here is ever followed, so a forged or stale
// one cannot reach freed memory.

#ifndef skarvel_module_model_registry_hpp
#define skarvel_module_model_registry_hpp

#include <functional>

namespace skarvel {

    //! L(t, s) of a calibrated model, read as its leverageFunction method reads it.
    using LeverageFunction = std::function<double(double, double)>;

    void registerModel(const void* instance, LeverageFunction leverage);
    void unregisterModel(const void* instance);

    //! The leverage of the live instance at `instance`, or nullptr.
    const LeverageFunction* liveModelLeverage(const void* instance);
}

#endif
