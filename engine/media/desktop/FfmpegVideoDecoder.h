#pragma once

#include <memory>

#include "engine/media/VideoPlayer.h"

namespace engine {

// Local video files through libavformat, libavcodec and libswscale.
std::unique_ptr<VideoDecoder> CreateFfmpegVideoDecoder();

}  // namespace engine
