/*
 * Decides how many samples per pixel the window gets, looking for known CPU rasterizers in the
 * renderer's name when no number was asked for.
 */
#include "engine/render/Multisampling.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {

bool IsSoftwareRenderer(std::string_view renderer) {
    std::string lower(renderer);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view word : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

int WindowSamples(std::optional<int> asked, std::string_view renderer, int maxSamples) {
    constexpr int GPU_SAMPLES = 4;
    int samples = asked ? *asked : (IsSoftwareRenderer(renderer) ? 0 : GPU_SAMPLES);
    samples = std::min(samples, maxSamples);
    // A single sample is no multisampling, so 1, 0 and negatives all become 0: 8 asked with a
    // maximum of 1 gives 0.
    return samples > 1 ? samples : 0;
}

}  // namespace engine
