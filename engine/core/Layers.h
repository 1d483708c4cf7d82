#pragma once

#include <string>

namespace engine {

// Named rendering layers (0..31).
class Layers {
public:
    static constexpr int DEFAULT = 0;
    static constexpr int UI = 5;
    // -1 when the name is unknown.
    static int NameToLayer(const std::string& name);
    static std::string LayerToName(int layer);
};

}  // namespace engine
