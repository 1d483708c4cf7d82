#pragma once

#include <functional>
#include <string>

#include "engine/math/Math.h"

namespace engine {

enum class AmbientMode { Skybox, Trilight, Flat };

// Scene-wide drawing settings and the hooks the active renderer installs.
struct RenderSettings {
    static inline AmbientMode ambientMode = AmbientMode::Skybox;
    static inline Color ambientLight{0.45f, 0.45f, 0.5f, 1};
    // Distance fog, from `fogStart` to `fogEnd` as shares of the camera's far clip; a
    // `fogColor` with alpha 0 fades toward the camera's background colour.
    static inline Color fogColor{0, 0, 0, 0};
    static inline float fogStart = 0.55f;
    static inline float fogEnd = 1.0f;
    // Refresh rate of the display (headless: 60).
    static inline int displayRefreshRate = 60;
    // Prepares a named collection of shader variants; the null renderer has nothing to do.
    static inline std::function<void(const std::string&)> prepareShaderVariants;
};

}  // namespace engine
