#pragma once

#include "engine/app/AppHooks.h"
#include "engine/math/Math.h"

// The screen the finger moves on, in pixels (the window, or --screen when headless).
inline engine::Vec2 GameScreenSize() {
    const auto& o = engine::AppHooks::options;
    return {static_cast<float>(o.screenWidth), static_cast<float>(o.screenHeight)};
}
