#include "adapters/instance_registry.hpp"
#include <cstring>
#include <map>
#include <utility>

namespace skarvel {

    namespace {
        using Entry = std::pair<const char*, InstanceSurface>;

        std::map<const void*, Entry>& liveInstances() {
            static std::map<const void*, Entry> instances;
            return instances;
        }
    }

    void registerInstance(const void* instance, const char* kind, InstanceSurface surface) {
        liveInstances()[instance] = Entry(kind, std::move(surface));
    }

    void unregisterInstance(const void* instance) {
        liveInstances().erase(instance);
    }

    const InstanceSurface* liveInstanceSurface(const void* instance, const char* kind) {
        const auto found = liveInstances().find(instance);
        if (found == liveInstances().end() || std::strcmp(found->second.first, kind) != 0)
            return nullptr;
        return &found->second.second;
    }
}
