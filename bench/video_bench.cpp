// Decoding the ad's video into its texture: the time per frame against copying the frame's
// bytes once, and the heap allocations per frame once the first frame is made (those of our
// code and the standard library, and those of the whole process including FFmpeg).
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef GETAWAY_HAS_DESKTOP
#include "engine/media/desktop/FfmpegVideoDecoder.h"
#endif
#include "engine/render/TextureStore.h"
#include "support/AllocCounter.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GETAWAY_BENCH_NO_HEAP_COUNT 1
#endif
#endif
#ifdef __SANITIZE_ADDRESS__
#define GETAWAY_BENCH_NO_HEAP_COUNT 1
#endif

namespace {
thread_local bool t_counting = false;
thread_local size_t t_heapCount = 0;
}  // namespace

#ifndef GETAWAY_BENCH_NO_HEAP_COUNT
// Every C allocation of this thread is counted too: FFmpeg allocates through these.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_memalign(size_t, size_t);
void* malloc(size_t n) {
    if (t_counting) ++t_heapCount;
    return __libc_malloc(n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    if (t_counting) ++t_heapCount;
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

#ifdef GETAWAY_HAS_DESKTOP
static void BM_VideoFrameIntoTexture(benchmark::State& state) {
    const std::string path =
        std::string(GETAWAY_SOURCE_CONTENT_DIR) + "/StreamingAssets/Helvix/harbor_heist.mp4";
    auto decoder = engine::CreateFfmpegVideoDecoder();
    std::string error;
    if (!decoder->Open(path, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::CpuTexture texture;
    double t = 0;
    decoder->Next(texture, t, error);  // the first frame sizes the texture
    std::vector<uint8_t> copy(texture.rgba.size());
    size_t frames = 0, newCount = 0, heapCount = 0;
    double decodeSeconds = 0;
    for (auto _ : state) {
        t_heapCount = 0;
        auto begin = std::chrono::steady_clock::now();
        size_t news = 0;
        bool ok;
        {
            testsupport::AllocScope scope;
            t_counting = true;
            ok = decoder->Next(texture, t, error);
            t_counting = false;
            news = scope.Count();
        }
        decodeSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (!ok) {
            state.PauseTiming();
            decoder->Rewind(error);
            decoder->Next(texture, t, error);
            state.ResumeTiming();
            continue;
        }
        texture.Touch();
        ++frames;
        newCount += news;
        heapCount += t_heapCount;
        benchmark::DoNotOptimize(texture.rgba.data());
    }
    // Baseline in the same run: one copy of the frame's bytes.
    auto start = std::chrono::steady_clock::now();
    const int copies = 2000;
    for (int i = 0; i < copies; ++i) {
        std::memcpy(copy.data(), texture.rgba.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    double perCopy =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / copies;
    if (frames == 0) return;
    state.counters["new_per_frame"] = static_cast<double>(newCount) / frames;
#ifndef GETAWAY_BENCH_NO_HEAP_COUNT
    state.counters["heap_allocs_per_frame"] = static_cast<double>(heapCount) / frames;
#endif
    state.counters["frame_bytes"] = static_cast<double>(texture.rgba.size());
    state.counters["x_frame_copy"] = decodeSeconds / static_cast<double>(frames) / perCopy;
}
BENCHMARK(BM_VideoFrameIntoTexture)->Unit(benchmark::kMicrosecond);
#endif
