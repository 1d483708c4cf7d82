#pragma once

#include <cstddef>
#include <memory>

#include "engine/media/VideoPlayer.h"

namespace engine {

// Compressed bytes of a video kept in memory so playback reads no file: the ads are a few
// hundred KB, and a larger file is read from disk as it plays.
constexpr size_t VIDEO_BUFFERED_BYTES = 8u << 20;

// Local video files through libavformat, libavcodec and libswscale. A file whose video stream
// fits in `bufferedBytes` is read once when opened and replayed from memory; a larger one is
// read from the file as it plays.
std::unique_ptr<VideoDecoder> CreateFfmpegVideoDecoder(size_t bufferedBytes = VIDEO_BUFFERED_BYTES);

}  // namespace engine
