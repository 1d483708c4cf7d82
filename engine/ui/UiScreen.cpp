#include "engine/ui/UiScreen.h"

#include <algorithm>

namespace engine {

float UiScreen::Width() {
    return sizeSet_ ? width_ : defaultWidth_;
}

float UiScreen::Height() {
    return sizeSet_ ? height_ : defaultHeight_;
}

float UiScreen::Dpi() {
    return dpiSet_ ? dpi_ : defaultDpi_;
}

void UiScreen::SetSize(float width, float height) {
    sizeSet_ = true;
    width_ = std::max(width, 1.0f);
    height_ = std::max(height, 1.0f);
}

void UiScreen::SetProcessDefaults(float width, float height, float dpi) {
    defaultWidth_ = std::max(width, 1.0f);
    defaultHeight_ = std::max(height, 1.0f);
    defaultDpi_ = std::max(dpi, 0.0f);
}

void UiScreen::SetDpi(float dpi) {
    dpiSet_ = true;
    dpi_ = std::max(dpi, 0.0f);
}

void UiScreen::SetSafeAreaInsets(float left, float bottom, float right, float top) {
    insetLeft_ = std::max(left, 0.0f);
    insetBottom_ = std::max(bottom, 0.0f);
    insetRight_ = std::max(right, 0.0f);
    insetTop_ = std::max(top, 0.0f);
}

PixelRect UiScreen::SafeArea() {
    float w = Width(), h = Height();
    // Insets larger than the screen leave an empty area at the far edge, never a negative one.
    float l = std::min(insetLeft_, w), r = std::min(insetRight_, w - l);
    float b = std::min(insetBottom_, h), t = std::min(insetTop_, h - b);
    return {l, b, w - l - r, h - b - t};
}

void UiScreen::Reset() {
    sizeSet_ = dpiSet_ = false;
    insetLeft_ = insetBottom_ = insetRight_ = insetTop_ = 0;
}

}  // namespace engine
