// The instances of the module classes alive in this session whose values can
// reach QuantLib natively (the calibrated SLV models, the Heston local
// volatility surface), by the address R holds them at. A function that stands
// for such an instance carries that address; only an address found here is
// ever followed, so a forged or stale one cannot reach freed memory.

#ifndef skarvel_adapters_instance_registry_hpp
#define skarvel_adapters_instance_registry_hpp

#include <functional>

namespace skarvel {

    //! The kinds of data the instances stand for: a HestonSLVFDMModel's or
    //! HestonSLVMCModel's leverage, a HestonLocalVolSurface's local volatility.
    constexpr char calibratedModelKind[] = "calibratedModel";
    constexpr char hestonLocalVolSurfaceKind[] = "hestonLocalVolSurface";

    //! The instance's surface f(t, s), read as its R method reads it.
    using InstanceSurface = std::function<double(double, double)>;

    //! Registers the instance as standing for data of `kind`, one of the
    //! above.
    void registerInstance(const void* instance, const char* kind, InstanceSurface surface);
    void unregisterInstance(const void* instance);

    //! The surface of the live instance at `instance` if it stands for data
    //! of `kind`, or nullptr.
    const InstanceSurface* liveInstanceSurface(const void* instance, const char* kind);
}

#endif
