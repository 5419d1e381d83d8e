// The instances of the module classes alive in this session whose values can
// reach QuantLib natively (the calibrated SLV models, the Heston local
// volatility surface), by the address R holds them at and their class. A
// function that stands for such an instance carries that address, and R can
// put any external pointer where an instance's belongs: only an address found
// here, of the class and kind expected, is ever followed, so a forged or
// stale one reaches neither freed memory nor an object of another class.

#ifndef skarvel_adapters_instance_registry_hpp
#define skarvel_adapters_instance_registry_hpp

#include <functional>
#include <typeinfo>
#include <utility>

namespace skarvel {

    //! The kinds of data the instances stand for: a HestonSLVFDMModel's or
    //! HestonSLVMCModel's leverage, a HestonLocalVolSurface's local volatility.
    constexpr char calibratedModelKind[] = "calibratedModel";
    constexpr char hestonLocalVolSurfaceKind[] = "hestonLocalVolSurface";

    //! The instance's surface f(t, s), read as its R method reads it.
    using InstanceSurface = std::function<double(double, double)>;

    void registerInstance(const void* instance, const std::type_info& type, const char* kind,
                          InstanceSurface surface);
    void unregisterInstance(const void* instance);

    //! Registers the instance as standing for data of `kind`, one of the
    //! above.
    template <class Instance>
    void registerInstance(const Instance* instance, const char* kind, InstanceSurface surface) {
        registerInstance(static_cast<const void*>(instance), typeid(Instance), kind,
                         std::move(surface));
    }

    //! The surface of the live instance at `instance` if it stands for data
    //! of `kind` (an instance registered without a surface does not yet), or
    //! nullptr.
    const InstanceSurface* liveInstanceSurface(const void* instance, const char* kind);

    //! Whether a live instance of class `type` is registered at `instance`.
    bool isLiveInstance(const void* instance, const std::type_info& type);

    //! The live instance of class Instance at `address`, or nullptr.
    template <class Instance>
    const Instance* liveInstance(const void* address) {
        return isLiveInstance(address, typeid(Instance))
                   ? static_cast<const Instance*>(address)
                   : nullptr;
    }

    [[noreturn]] void throwNotLiveInstance();

    //! Refuses a method call whose object is not a live instance of its
    //! class: R calls a module method on whatever external pointer the
    //! object's ".pointer" holds, and it can be replaced. The check reads
    //! only the address.
    template <class Instance>
    void requireLiveInstance(const Instance* instance) {
        if (liveInstance<Instance>(instance) == nullptr)
            throwNotLiveInstance();
    }
}

#endif
