// The FFmpeg decoder of the cross-promotion videos: the frames it gives, from memory or from
// the file, on every pass of the loop, and the heap allocations a frame costs once playing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/media/desktop/FfmpegVideoDecoder.h"
#include "support/AllocCounter.h"
#include "support/HeapCounter.h"

namespace {

const std::string kVideos = std::string(GETAWAY_SOURCE_CONTENT_DIR) + "/StreamingAssets/Helvix/";
constexpr int kFrames = 120;  // 4 s at 30 frames a second
constexpr double kFrameSeconds = 1.0 / 30;

struct Rgb {
    int r, g, b;
};

struct Sample {
    const char* file;
    Rgb topLeft, bottomLeft;  // sky and ground, the same in every frame
};

const Sample kSamples[] = {
    {"harbor_heist.mp4", {120, 180, 235}, {20, 0, 140}},
    {"rooftop_run.mp4", {250, 140, 90}, {40, 30, 60}},
};

uint64_t Checksum(const engine::CpuTexture& t) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : t.rgba) h = (h ^ b) * 1099511628211ull;
    return h;
}

::testing::AssertionResult Near(const engine::CpuTexture& t, int x, int y, Rgb want,
                                bool anyGreen) {
    const uint8_t* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
    const int tol = 12;
    bool ok = std::abs(p[0] - want.r) <= tol && std::abs(p[2] - want.b) <= tol &&
              (anyGreen || std::abs(p[1] - want.g) <= tol) && p[3] == 255;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << x << "," << y << " is " << int(p[0]) << "," << int(p[1]) << ","
           << int(p[2]) << "," << int(p[3]) << ", expected about " << want.r << "," << want.g << ","
           << want.b;
}

// Decodes one pass of the loop, checking each frame's sky and ground, then goes back to the
// start.
std::vector<uint64_t> Pass(engine::VideoDecoder& d, const Sample& s) {
    std::vector<uint64_t> sums;
    engine::CpuTexture t;
    double seconds = 0;
    std::string error;
    while (d.Next(t, seconds, error)) {
        EXPECT_NEAR(seconds, static_cast<double>(sums.size()) * kFrameSeconds, 1e-6)
            << s.file << " frame " << sums.size();
        EXPECT_EQ(t.width, 320);
        EXPECT_EQ(t.height, 180);
        EXPECT_TRUE(Near(t, 0, 0, s.topLeft, false)) << s.file << " frame " << sums.size();
        // The water's green moves with the waves; red and blue hold.
        EXPECT_TRUE(Near(t, 0, 179, s.bottomLeft, true)) << s.file << " frame " << sums.size();
        sums.push_back(Checksum(t));
    }
    EXPECT_EQ(error, "") << s.file;
    EXPECT_TRUE(d.Rewind(error)) << error;
    return sums;
}

std::unique_ptr<engine::VideoDecoder> Open(const Sample& s, size_t bufferedBytes) {
    auto d = engine::CreateFfmpegVideoDecoder(bufferedBytes);
    std::string error;
    EXPECT_TRUE(d->Open(kVideos + s.file, error)) << s.file << ": " << error;
    return d;
}

TEST(FfmpegVideoDecoder, GivesTheSameFramesFromMemoryAndFromTheFileOnEveryPass) {
    for (const Sample& s : kSamples) {
        auto fromMemory = Open(s, engine::VIDEO_BUFFERED_BYTES);
        auto fromFile = Open(s, 0);  // too small a buffer: read as it plays
        std::vector<uint64_t> first = Pass(*fromMemory, s);
        ASSERT_EQ(first.size(), size_t(kFrames)) << s.file;
        EXPECT_NE(first.front(), first.back()) << s.file << ": the picture moves";
        EXPECT_EQ(Pass(*fromMemory, s), first) << s.file << ": second pass from memory";
        EXPECT_EQ(Pass(*fromFile, s), first) << s.file << ": read from the file";
        EXPECT_EQ(Pass(*fromFile, s), first) << s.file << ": second pass from the file";
    }
}

// libavcodec's H.264 decoder (FFmpeg 5.1, Debian 12) makes small allocations of its own for
// each frame that no public call avoids: the packet's and frame's references, the frame's
// decoding data, its per-picture tables and its "stereo_mode" metadata. That is 26 a frame,
// 35 a key frame, 41 for the last frame of a pass (the next pass's key frame is decoded with
// it) and none for the first. Everything else (the frame memory, the compressed packets, the
// conversion to RGBA, the loop) is reused, so this is the whole cost of a pass.
constexpr size_t kFfmpegHeapPerPass = 26 * 115 + 35 * 3 + 41;

TEST(FfmpegVideoDecoder, AFrameAllocatesOnlyWhatTheCodecItselfMustOnEveryPass) {
    if (!testsupport::HeapScope::Available()) GTEST_SKIP() << "this build cannot count malloc";
    const Sample& s = kSamples[0];
    auto d = Open(s, engine::VIDEO_BUFFERED_BYTES);
    engine::CpuTexture t;
    double seconds = 0;
    std::string error;
    // The first pass sizes the texture, the frame pool and the conversion.
    while (d->Next(t, seconds, error)) {
    }
    std::vector<size_t> passes[2];
    size_t loopAllocs[2] = {};
    for (auto& heap : passes) {
        {
            testsupport::HeapScope loop;
            ASSERT_TRUE(d->Rewind(error)) << error;
            loopAllocs[&heap - passes] = loop.Count();
        }
        for (;;) {
            testsupport::AllocScope news;
            testsupport::HeapScope all;
            if (!d->Next(t, seconds, error)) break;
            EXPECT_EQ(news.Count(), 0u) << "frame " << heap.size() << ": our own code";
            heap.push_back(all.Count());
        }
        ASSERT_EQ(heap.size(), size_t(kFrames)) << error;
    }
    EXPECT_EQ(passes[1], passes[0]) << "each frame costs the same on every pass";
    EXPECT_EQ(loopAllocs[1], loopAllocs[0]);
    EXPECT_EQ(loopAllocs[0], 0u) << "going back to the start";
    size_t total = 0;
    for (size_t n : passes[0]) total += n;

    EXPECT_LE(total, kFfmpegHeapPerPass) << "per frame on average: " << double(total) / kFrames;
}

}  // namespace
