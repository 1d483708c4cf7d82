#pragma once

#include <memory>

#include "engine/media/VideoPlayer.h"

namespace engine {

// Videos decoded by the browser: a muted <video> element per open file, fed the file's bytes
// from the page's file system; each new picture goes straight from the element into the
// target's WebGL texture (web_video.js), so no pixels pass through the program.
std::unique_ptr<VideoDecoder> CreateBrowserVideoDecoder();

}  // namespace engine
