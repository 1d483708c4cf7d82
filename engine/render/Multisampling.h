#pragma once

#include <optional>
#include <string_view>

namespace engine {

// Whether `renderer` (the GL renderer string, or a browser's unmasked WebGL renderer) names a
// renderer that draws on the CPU, where every sample is paid for in frame time and memory.
bool IsSoftwareRenderer(std::string_view renderer);

// Samples per pixel for the window's picture: what was asked (0 and 1: none), else 4 on a GPU
// and none under a software renderer; never more than the driver's `maxSamples`.
int WindowSamples(std::optional<int> asked, std::string_view renderer, int maxSamples);

}  // namespace engine
