/*
 * Keeps one map, shared by all callers, from an instance's address to its class, kind and surface
 * function. Lookups compare the address with the map's keys and do not dereference it, so an entry
 * must be removed when its instance goes away.
 */
#include "adapters/instance_registry.hpp"
#include <Rcpp.h>
#include <cstring>
#include <map>
#include <typeindex>

namespace skarvel {

    namespace {
        struct Entry {
            std::type_index type;
            // Only the pointer is stored, so the string must outlive the entry.
            const char* kind;
            InstanceSurface surface;
        };

        std::map<const void*, Entry>& liveInstances() {
            static std::map<const void*, Entry> instances;
            return instances;
        }
    }

    void registerInstance(const void* instance, const std::type_info& type, const char* kind,
                          InstanceSurface surface) {
        // emplace leaves an existing key untouched, so an old entry at a reused address must go
        // first.
        liveInstances().erase(instance);
        liveInstances().emplace(instance, Entry{std::type_index(type), kind, std::move(surface)});
    }

    void unregisterInstance(const void* instance) {
        liveInstances().erase(instance);
    }

    const InstanceSurface* liveInstanceSurface(const void* instance, const char* kind) {
        const auto found = liveInstances().find(instance);
        if (found == liveInstances().end() || std::strcmp(found->second.kind, kind) != 0 ||
            !found->second.surface)
            return nullptr;
        // Points into the map: valid until this address is unregistered or registered again; other
        // insertions do not move it.
        return &found->second.surface;
    }

    bool isLiveInstance(const void* instance, const std::type_info& type) {
        const auto found = liveInstances().find(instance);
        return found != liveInstances().end() && found->second.type == std::type_index(type);
    }

    void throwNotLiveInstance() {
        Rcpp::stop("the object's .pointer is not a live instance of its class in this session");
    }
}
