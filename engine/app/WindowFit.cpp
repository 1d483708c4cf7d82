/*
 * Shrinks a requested window size by one factor for both sides until it fits its share of the
 * usable area; it never enlarges.
 */
#include "engine/app/WindowFit.h"

#include <algorithm>

namespace engine {

WindowFit FitWindow(int width, int height, int usableWidth, int usableHeight) {
    WindowFit fit{std::max(1, width), std::max(1, height), false};
    float k = 1;
    // A usable size of zero or less sets no limit.
    if (usableWidth > 0) k = std::min(k, usableWidth * WINDOW_MAX_WIDTH_SHARE / fit.width);
    if (usableHeight > 0) k = std::min(k, usableHeight * WINDOW_MAX_HEIGHT_SHARE / fit.height);
    if (k >= 1) return fit;
    fit.width = std::max(1, static_cast<int>(fit.width * k));
    fit.height = std::max(1, static_cast<int>(fit.height * k));
    fit.scaled = true;
    return fit;
}

}  // namespace engine
