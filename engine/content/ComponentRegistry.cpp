/*
 * Keeps a process-wide map from type name to factory, guarded by one mutex; registering a name
 * again replaces its factory, and creating from an unknown name gives null.
 */
#include "engine/content/ComponentRegistry.h"

#include <mutex>
#include <unordered_map>

namespace engine {

namespace {

std::mutex g_registryMutex;
std::unordered_map<std::string, ComponentRegistry::Factory>& Registry() {
    static std::unordered_map<std::string, ComponentRegistry::Factory> r;
    return r;
}

}  // namespace

void ComponentRegistry::Register(const std::string& typeName, Factory factory) {
    std::lock_guard lock(g_registryMutex);
    Registry()[typeName] = std::move(factory);
}

bool ComponentRegistry::Has(const std::string& typeName) {
    std::lock_guard lock(g_registryMutex);
    return Registry().count(typeName) > 0;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) {
    Factory f;
    {
        std::lock_guard lock(g_registryMutex);
        auto it = Registry().find(typeName);
        if (it == Registry().end()) return nullptr;
        // Copied so the factory runs after the lock is released and may itself use the registry
        // without deadlock.
        f = it->second;
    }
    return f();
}

}  // namespace engine
