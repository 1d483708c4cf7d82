// Decoding the ad's video into its texture: the time per frame against copying the frame's
// bytes once, and the heap allocations per frame once the first pass of the loop is made
// (those of our code and the standard library, and every allocation of the thread including
// FFmpeg's), and those of going back to the start. Played from memory (the ads) and read from
// the file as it plays (videos too large to keep).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#ifdef GETAWAY_HAS_DESKTOP
#include "engine/media/desktop/VideoDecoderModule.h"
#endif
#include "engine/render/TextureStore.h"
#include "engine/storage/BuildPaths.h"
#include "support/AllocCounter.h"
#include "support/HeapCounter.h"

#ifdef GETAWAY_HAS_DESKTOP
static void BM_VideoFrameIntoTexture(benchmark::State& state) {
    const std::string path =
        std::string(GETAWAY_SOURCE_CONTENT_DIR) + "/StreamingAssets/Helvix/harbor_heist.mp4";
    auto decoder =
        engine::CreateModuleVideoDecoder(state.range(0) ? engine::VIDEO_BUFFERED_BYTES : size_t{0});
    std::string error;
    if (!decoder) {
        state.SkipWithError("the video decoder module did not load");
        return;
    }
    if (!decoder->Open(path, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::CpuTexture texture;
    double t = 0;
    while (decoder->Next(texture, t, error)) {
    }  // one pass sizes everything
    decoder->Rewind(error);
    std::vector<uint8_t> copy(texture.rgba.size());
    size_t frames = 0, newCount = 0, heapCount = 0, loops = 0, loopHeap = 0;
    double decodeSeconds = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        size_t news = 0, heap = 0;
        bool ok;
        {
            testsupport::AllocScope scope;
            testsupport::HeapScope all;
            ok = decoder->Next(texture, t, error);
            news = scope.Count();
            heap = all.Count();
        }
        decodeSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (!ok) {
            state.PauseTiming();
            testsupport::HeapScope all;
            decoder->Rewind(error);
            loopHeap += all.Count();
            ++loops;
            state.ResumeTiming();
            continue;
        }
        texture.Touch();
        ++frames;
        newCount += news;
        heapCount += heap;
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
    if (testsupport::HeapScope::Available()) {
        state.counters["heap_allocs_per_frame"] = static_cast<double>(heapCount) / frames;
        if (loops) state.counters["heap_allocs_per_loop"] = static_cast<double>(loopHeap) / loops;
    }
    state.counters["frame_bytes"] = static_cast<double>(texture.rgba.size());
    state.counters["x_frame_copy"] = decodeSeconds / static_cast<double>(frames) / perCopy;
}
BENCHMARK(BM_VideoFrameIntoTexture)
    ->ArgName("from_memory")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);
#endif
