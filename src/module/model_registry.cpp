/*
 * Keeps one session-wide map from instance address to leverage function; lookups compare the
 * address and never dereference it.
 */
#include "module/model_registry.hpp"
#include <map>

namespace skarvel {

    namespace {
        std::map<const void*, LeverageFunction>& liveModels() {
            static std::map<const void*, LeverageFunction> models;
            return models;
        }
    }

    void registerModel(const void* instance, LeverageFunction leverage) {
        liveModels()[instance] = std::move(leverage);
    }

    void unregisterModel(const void* instance) {
        liveModels().erase(instance);
    }

    // The result points into the map itself, so it must not be used after that instance is
    // unregistered.
    const LeverageFunction* liveModelLeverage(const void* instance) {
        const auto found = liveModels().find(instance);
        return found == liveModels().end() ? nullptr : &found->second;
    }
}
