#pragma once

#include "engine/core/Services.h"
#include "engine/math/Math.h"

namespace engine {

// A rectangle in screen pixels, origin bottom-left.
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool operator==(const PixelRect&) const = default;
};

// The screen the UI is laid out for: size in pixels, density and the safe area (the part not
// covered by notches, rounded corners or system bars). Size and density are the process's
// defaults (--screen and --dpi) unless a backend or a test sets them.
class UiScreen {
public:
    static float Width();
    static float Height();
    // Dots per inch; 0 when the platform reports none.
    static float Dpi();
    static PixelRect SafeArea();

    // Fixes the size and density (tests, backends that own the window size).
    static void SetSize(float width, float height);
    static void SetDpi(float dpi);
    // Insets in pixels from the left, bottom, right and top edges; kept when the size changes.
    static void SetSafeAreaInsets(float left, float bottom, float right, float top);
    // The size and density the process started with; Reset returns to them.
    static void SetProcessDefaults(float width, float height, float dpi);
    // Back to the process's defaults and no insets.
    static void Reset();

private:
    // Owned by the current World.
    struct State {
        bool sizeSet_ = false, dpiSet_ = false;
        float width_ = 1080, height_ = 1920, dpi_ = 440;
        float insetLeft_ = 0, insetBottom_ = 0, insetRight_ = 0, insetTop_ = 0;
    };
    static State& S() { return WorldServices().Get<State>(); }
    // The screen the command line asked for: per process, used where a World sets none.
    static inline float defaultWidth_ = 1080, defaultHeight_ = 1920, defaultDpi_ = 440;
};

}  // namespace engine
