/*
 * Translates between layer numbers and names through one fixed table whose index is the layer
 * number.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {

namespace {
const std::array<const char*, 32>& Names() {
    static const std::array<const char*, 32> names = {
        "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "",
        "Characters", "Street", "Effects", "Pickups", "Indicators", "", "", "",
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
    return names;
}
}  // namespace

int Layers::NameToLayer(const std::string& name) {
    // Unnamed slots hold "", so without this check an empty name would match slot 3, the first of
    // them.
    if (name.empty()) return -1;
    for (size_t i = 0; i < Names().size(); ++i)
        if (name == Names()[i]) return static_cast<int>(i);
    return -1;
}

std::string Layers::LayerToName(int layer) {
    // Out-of-range numbers and unnamed slots both give "".
    if (layer < 0 || layer >= 32) return "";
    return Names()[static_cast<size_t>(layer)];
}

}  // namespace engine
