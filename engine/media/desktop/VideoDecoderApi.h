#pragma once

// The one entry point of the video decoder module and the table of calls it gives. Plain C
// types only: the module shares no C++ type, allocator state or engine code with the program
// that loads it, so either can be rebuilt alone.

#include <cstddef>
#include <cstdint>

namespace engine {

constexpr int VIDEO_DECODER_API_VERSION = 1;

struct VideoDecoderApi {
    int version;  // VIDEO_DECODER_API_VERSION of the module's build
    // A decoder keeping a video stream of up to `bufferedBytes` in memory; null when out of
    // memory.
    void* (*create)(size_t bufferedBytes);
    void (*destroy)(void* decoder);
    // 1 when the file is open and its first frame is next, 0 with error() set.
    int (*open)(void* decoder, const char* path);
    int (*width)(const void* decoder);
    int (*height)(const void* decoder);
    double (*frameDuration)(const void* decoder);
    // Decodes the next frame as RGBA into `rgba`, which holds width x height pixels: 1 with
    // its time in seconds, 0 at the end of the stream, -1 with error() set.
    int (*next)(void* decoder, uint8_t* rgba, size_t bytes, double* seconds);
    // Back to the first frame: 1, or 0 with error() set.
    int (*rewind)(void* decoder);
    // Why the last call failed.
    const char* (*error)(const void* decoder);
};

}  // namespace engine

// The module's exported symbol.
#define VIDEO_DECODER_ENTRY "engine_video_decoder_api"
extern "C" const engine::VideoDecoderApi* engine_video_decoder_api();
