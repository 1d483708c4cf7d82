/*
 * Answers what the screen measures by choosing between values set for the current World and
 * process-wide defaults. Separate flags for size and density let one be overridden while the other
 * keeps its default. Setters clamp their input, and SafeArea clamps the insets again against the
 * size in force at the time of the call.
 */
#include "engine/ui/UiScreen.h"

#include <algorithm>

namespace engine {

float UiScreen::Width() {
    State& s = S();
    return s.sizeSet_ ? s.width_ : defaultWidth_;
}

float UiScreen::Height() {
    State& s = S();
    return s.sizeSet_ ? s.height_ : defaultHeight_;
}

float UiScreen::Dpi() {
    State& s = S();
    return s.dpiSet_ ? s.dpi_ : defaultDpi_;
}

void UiScreen::SetSize(float width, float height) {
    State& s = S();
    s.sizeSet_ = true;
    // At least one pixel, so dividing by the size cannot divide by zero.
    s.width_ = std::max(width, 1.0f);
    s.height_ = std::max(height, 1.0f);
}

void UiScreen::SetProcessDefaults(float width, float height, float dpi) {
    defaultWidth_ = std::max(width, 1.0f);
    defaultHeight_ = std::max(height, 1.0f);
    defaultDpi_ = std::max(dpi, 0.0f);
}

void UiScreen::SetDpi(float dpi) {
    State& s = S();
    s.dpiSet_ = true;
    s.dpi_ = std::max(dpi, 0.0f);
}

void UiScreen::SetSafeAreaInsets(float left, float bottom, float right, float top) {
    State& s = S();
    s.insetLeft_ = std::max(left, 0.0f);
    s.insetBottom_ = std::max(bottom, 0.0f);
    s.insetRight_ = std::max(right, 0.0f);
    s.insetTop_ = std::max(top, 0.0f);
}

PixelRect UiScreen::SafeArea() {
    State& s = S();
    float w = Width(), h = Height();
    // Insets larger than the screen leave an empty area at the far edge, never a negative one.
    float l = std::min(s.insetLeft_, w), r = std::min(s.insetRight_, w - l);
    float b = std::min(s.insetBottom_, h), t = std::min(s.insetTop_, h - b);
    // On a 100 wide screen, insets of 120 left and 30 right give l = 100, r = 0 and a width of 0.
    return {l, b, w - l - r, h - b - t};
}

void UiScreen::Reset() {
    State& s = S();
    // Clearing the flags is enough: the stored size and density are not read while they are off.
    s.sizeSet_ = s.dpiSet_ = false;
    s.insetLeft_ = s.insetBottom_ = s.insetRight_ = s.insetTop_ = 0;
}

}  // namespace engine
