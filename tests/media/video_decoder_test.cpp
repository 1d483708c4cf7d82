// The FFmpeg decoder of the cross-promotion videos, loaded from its module as the game loads
// it: the frames it gives, from memory or from the file, on every pass of the loop, and the
// heap allocations a frame costs once playing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/media/desktop/VideoDecoderModule.h"
#include "support/AllocCounter.h"
#include "support/BuildPaths.h"
#include "support/GameRun.h"
#include "support/HeapCounter.h"

namespace {

const std::string kVideos = std::string(GETAWAY_SOURCE_CONTENT_DIR) + "/StreamingAssets/Helvix/";
constexpr int kFrames = 120;  // 4 s at 30 frames a second

struct Rgb {
    int r, g, b;
};

// A pixel whose colour holds in every frame; `anyGreen` where the green channel moves.
struct Probe {
    int x, y;
    Rgb colour;
    bool anyGreen = false;
};

struct Sample {
    std::string file;
    int width, height, frames;
    double frameSeconds;
    std::vector<Probe> probes;
};

// The shipped ads: sky at the top, ground at the bottom.
const Sample kAds[] = {
    {kVideos + "harbor_heist.mp4",
     320,
     180,
     120,
     1.0 / 30,
     {{0, 0, {120, 180, 235}}, {0, 179, {20, 0, 140}, true}}},
    {kVideos + "rooftop_run.mp4",
     320,
     180,
     120,
     1.0 / 30,
     {{0, 0, {250, 140, 90}}, {0, 179, {40, 30, 60}}}},
};

uint64_t Checksum(const engine::CpuTexture& t) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : t.rgba) h = (h ^ b) * 1099511628211ull;
    return h;
}

::testing::AssertionResult Near(const engine::CpuTexture& t, const Probe& probe) {
    const uint8_t* p = &t.rgba[(static_cast<size_t>(probe.y) * t.width + probe.x) * 4];
    const Rgb& want = probe.colour;
    const int tol = 12;
    bool ok = std::abs(p[0] - want.r) <= tol && std::abs(p[2] - want.b) <= tol &&
              (probe.anyGreen || std::abs(p[1] - want.g) <= tol) && p[3] == 255;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << probe.x << "," << probe.y << " is " << int(p[0]) << "," << int(p[1])
           << "," << int(p[2]) << "," << int(p[3]) << ", expected about " << want.r << "," << want.g
           << "," << want.b;
}

// Decodes one pass of the loop, checking each frame's time, size and probes, then goes back
// to the start.
std::vector<uint64_t> Pass(engine::VideoDecoder& d, const Sample& s) {
    std::vector<uint64_t> sums;
    engine::CpuTexture t;
    double seconds = 0;
    std::string error;
    while (d.Next(t, seconds, error)) {
        SCOPED_TRACE(s.file + " frame " + std::to_string(sums.size()));
        EXPECT_NEAR(seconds, static_cast<double>(sums.size()) * s.frameSeconds, 1e-6);
        EXPECT_EQ(t.width, s.width);
        EXPECT_EQ(t.height, s.height);
        for (const Probe& p : s.probes) EXPECT_TRUE(Near(t, p));
        sums.push_back(Checksum(t));
    }
    EXPECT_EQ(error, "") << s.file;
    EXPECT_TRUE(d.Rewind(error)) << error;
    return sums;
}

std::unique_ptr<engine::VideoDecoder> Open(const Sample& s, size_t bufferedBytes) {
    auto d = engine::CreateModuleVideoDecoder(bufferedBytes);
    if (!d) {
        ADD_FAILURE() << "the video decoder module did not load";
        return nullptr;
    }
    std::string error;
    EXPECT_TRUE(d->Open(s.file, error)) << s.file << ": " << error;
    return d;
}

// Two passes from memory and two read from the file give the same frames.
void ExpectSameFramesEveryWay(const Sample& s, bool moving) {
    auto fromMemory = Open(s, engine::VIDEO_BUFFERED_BYTES);
    auto fromFile = Open(s, 0);  // too small a buffer: read as it plays
    ASSERT_TRUE(fromMemory && fromFile);
    std::vector<uint64_t> first = Pass(*fromMemory, s);
    ASSERT_EQ(first.size(), size_t(s.frames)) << s.file;
    if (moving) {
        EXPECT_NE(first.front(), first.back()) << s.file << ": the picture moves";
    }
    EXPECT_EQ(Pass(*fromMemory, s), first) << s.file << ": second pass from memory";
    EXPECT_EQ(Pass(*fromFile, s), first) << s.file << ": read from the file";
    EXPECT_EQ(Pass(*fromFile, s), first) << s.file << ": second pass from the file";
}

TEST(FfmpegVideoDecoder, GivesTheSameFramesFromMemoryAndFromTheFileOnEveryPass) {
    for (const Sample& s : kAds) ExpectSameFramesEveryWay(s, true);
}

// Other codecs and pixel formats through the same frame pool: a palette, RGBA, full-size
// chroma, B-frames, another key-frame codec. Left half cyan, right half yellow, so a wrong
// plane start or line length shows in the lower rows.
TEST(FfmpegVideoDecoder, DecodesOtherCodecsAndPixelFormatsThroughItsPool) {
    struct Kind {
        const char* name;
        const char* ext;
        std::vector<std::string> codec;
    };
    const Kind kinds[] = {
        {"palette",
         "mkv",
         {"-vf",
          "split[a][b];[a]palettegen=max_colors=4:reserve_transparent=0[p];"
          "[b][p]paletteuse=dither=none",
          "-c:v", "png", "-pix_fmt", "pal8"}},
        {"rgba", "mkv", {"-c:v", "png", "-pix_fmt", "rgba"}},
        {"4:4:4", "mkv", {"-c:v", "ffv1", "-pix_fmt", "yuv444p"}},
        {"b-frames", "mp4", {"-c:v", "mpeg4", "-bf", "2", "-g", "5", "-q:v", "2"}},
        {"vp8", "webm", {"-c:v", "libvpx", "-g", "5", "-b:v", "1M"}},
    };
    const Rgb cyan{0, 255, 255}, yellow{255, 255, 0};
    testsupport::TempDir dir;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Sample s{(dir / (std::string(k.name) + "." + k.ext)).string(),
                 64,
                 48,
                 10,
                 0.1,
                 {{20, 0, cyan}, {44, 0, yellow}, {20, 47, cyan}, {44, 47, yellow}}};
        testsupport::ProcessOptions o;
        o.args = {
            "-y",
            "-loglevel",
            "error",
            "-f",
            "lavfi",
            "-i",
            "color=c=cyan:s=32x48:r=10:d=1[a];color=c=yellow:s=32x48:r=10:d=1[b];[a][b]hstack",
            "-frames:v",
            "10"};
        o.args.insert(o.args.end(), k.codec.begin(), k.codec.end());
        o.args.push_back(s.file);
        auto made = testsupport::Run("ffmpeg", o);
        ASSERT_EQ(made.exitCode, 0)
            << "the ffmpeg package is needed: " << made.startError << made.err;
        ExpectSameFramesEveryWay(s, false);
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
    const Sample& s = kAds[0];
    auto d = Open(s, engine::VIDEO_BUFFERED_BYTES);
    ASSERT_TRUE(d);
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

// A player that decodes only what is drawn (runs without a window) shows the same picture
// as one that decodes every frame, whenever it is drawn: in the first pass, in later ones,
// after steps long enough to skip frames or to give up catching up, and after a restart.
TEST(VideoPlayer, DecodingOnlyWhatIsDrawnShowsTheSameFramesAtAnyMoment) {
    engine::VideoDecoder::create = [] { return engine::CreateModuleVideoDecoder(); };
    engine::VideoPlayer every, onDraw;
    every.decodeOnDraw = false;
    onDraw.decodeOnDraw = true;
    every.url = onDraw.url = kAds[0].file;
    every.targetTexture = "every-frame";
    onDraw.targetTexture = "on-draw";
    every.Play();
    onDraw.Play();
    double clock = 0;
    int compared = 0;
    auto step = [&](double seconds) {
        clock += seconds;
        every.Advance(every.Position() + seconds);
        onDraw.Advance(onDraw.Position() + seconds);
    };
    auto expectSamePicture = [&](const char* when) {
        const engine::CpuTexture* drawn = engine::TextureStore::Find("on-draw");
        ASSERT_TRUE(drawn);
        EXPECT_EQ(Checksum(*drawn), Checksum(engine::TextureStore::Acquire("every-frame")))
            << when << " after " << clock << " s";
        ++compared;
    };
    // Drawn now and then over four passes of 60 frames a second.
    for (int frame = 1; frame <= 60 * 16; ++frame) {
        step(1.0 / 60);
        if (frame % 97 == 0) expectSamePicture("playing");
    }
    step(0.25);  // more frames due than one step decodes
    expectSamePicture("after a long step");
    step(2.5);  // too far behind: the clock waits
    expectSamePicture("after a very long step");
    for (int frame = 1; frame <= 200; ++frame) step(1.0 / 60);
    expectSamePicture("later");
    every.Play();
    onDraw.Play();
    expectSamePicture("restarted");
    for (int frame = 1; frame <= 300; ++frame) step(1.0 / 60);
    expectSamePicture("restarted and played on");
    EXPECT_EQ(onDraw.FramesDecoded(), every.FramesDecoded());
    EXPECT_EQ(onDraw.Error(), "");
    EXPECT_GT(compared, 10);
    onDraw.Stop();
    every.Stop();
    engine::VideoDecoder::create = nullptr;
}

}  // namespace
