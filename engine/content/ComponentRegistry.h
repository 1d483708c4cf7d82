#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace engine {

// Maps a component type name used in content to a factory.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    static void Register(const std::string& typeName, Factory factory);
    template <class T>
    static void Register(const std::string& typeName) {
        Register(typeName, [] { return std::make_unique<T>(); });
    }
    static bool Has(const std::string& typeName);
    static std::unique_ptr<Component> Create(const std::string& typeName);
};

}  // namespace engine
