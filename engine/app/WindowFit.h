#pragma once

namespace engine {

// A window's size on a display: the asked size, or that size shrunk (its shape kept) to the
// share of the display's usable area a window may take.
struct WindowFit {
    int width = 0, height = 0;
    bool scaled = false;
};
constexpr float WINDOW_MAX_WIDTH_SHARE = 0.95f;
constexpr float WINDOW_MAX_HEIGHT_SHARE = 0.92f;
// A usable area of 0 or less in a direction does not limit it.
WindowFit FitWindow(int width, int height, int usableWidth, int usableHeight);

}  // namespace engine
