#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/media/VideoPlayer.h"

namespace engine {

// Compressed bytes of a video kept in memory so playback reads no file: the ads are a few
// hundred KB, and a larger file is read from disk as it plays.
constexpr size_t VIDEO_BUFFERED_BYTES = 8u << 20;

// The video decoder lives in a module of its own (FFmpeg's libraries and the ones they bring
// are most of what the program would load at start otherwise), opened when the first decoder
// is made. It is looked for only beside the running program: in the library folder of its
// install (VIDEO_MODULE_DIR next to the program's folder) or of its build tree (the same
// folder under the program's). A module that is missing or does not load is reported once, with
// the file and the loader's reason, and no video is decoded.
std::unique_ptr<VideoDecoder> CreateModuleVideoDecoder(size_t bufferedBytes = VIDEO_BUFFERED_BYTES);

// The module file, loaded when not tried yet; empty when it did not load.
const std::string& LoadedVideoModule();

}  // namespace engine
