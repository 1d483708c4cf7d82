#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/audio/AudioEngine.h"

namespace engine {

// A synthesised clip as the build writes it, so a start reads the samples instead of making
// them again: "CLIP", the sample rate and the sample count (32-bit little-endian), then the
// samples as 32-bit little-endian floats, exactly as made.
constexpr size_t MAX_CLIP_SAMPLES = 44100 * 600;  // ten minutes

std::string EncodeClip(const AudioClip& clip);
// Null when `bytes` is not a whole clip file (the reason in `error`).
ClipPtr DecodeClip(std::string_view bytes, const std::string& name, std::string* error = nullptr);

// The folders a start looks in for built clips, "<name>.clip" each: the content's Sounds/
// (an installed game), then those the game adds (its build tree's, for the checkout's own
// content).
std::vector<std::filesystem::path> BuiltClipFolders();
void AddBuiltClipFolder(std::filesystem::path folder);

}  // namespace engine
