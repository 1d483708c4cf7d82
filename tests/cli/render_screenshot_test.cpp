// Screenshots of the real game: in a window under Xvfb with Mesa's software renderer, and
// headless offscreen. Each waits for a level, captures it through the script and reads the
// PNG back: its size, a real picture, the villain near the middle, the overlay gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "WindowRun.h"
#include "engine/render/ImageCodec.h"
#include "support/GameRun.h"

using namespace testsupport;

namespace {

engine::RgbaImage ReadPng(const std::filesystem::path& p) {
    engine::RgbaImage img;
    std::string error;
    EXPECT_TRUE(engine::DecodeImage(ReadText(p), img, &error)) << p << ": " << error;
    return img;
}

struct PictureFacts {
    int distinctColours = 0;
    double overlayShare = 0;  // pixels in the transition overlay's colour
    int villainRedNearMiddle = 0;
};

PictureFacts Examine(const engine::RgbaImage& img) {
    PictureFacts f;
    std::set<int> colours;
    size_t overlay = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
            int r = p[0], g = p[1], b = p[2];
            colours.insert((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
            // The overlay's colour (AppConfig transitionColor 0.06, 0.07, 0.1).
            if (std::abs(r - 15) < 8 && std::abs(g - 18) < 8 && std::abs(b - 26) < 8) ++overlay;
            // The villain's red scarf and hat band, in the middle third around the centre.
            bool middle = x > img.width / 3 && x < img.width * 2 / 3 && y > img.height / 4 &&
                          y < img.height * 4 / 5;
            if (middle && r >= 120 && g <= 50 && b <= 50) ++f.villainRedNearMiddle;
        }
    f.distinctColours = static_cast<int>(colours.size());
    f.overlayShare = static_cast<double>(overlay) / (static_cast<double>(img.width) * img.height);
    return f;
}

void ExpectALevelInPlay(const engine::RgbaImage& img, int width, int height) {
    ASSERT_EQ(img.width, width);
    ASSERT_EQ(img.height, height);
    PictureFacts f = Examine(img);
    EXPECT_GT(f.distinctColours, 60) << "a real picture, not one flat colour";
    EXPECT_LT(f.overlayShare, 0.2) << "the transition overlay has faded";
    // At least a few dozen pixels at 540x960, more at full size.
    EXPECT_GT(f.villainRedNearMiddle, width * height / 20000) << "the villain near the middle";
}

// The level is ready before the capture, and the capture names its file.
std::filesystem::path ShotAfterLevelReady(const ProcessResult& r, const TempDir& data) {
    auto ready = r.err.find("state READY_TO_PLAY");
    auto saved = r.err.find("Screenshot saved to ");
    EXPECT_NE(ready, std::string::npos) << r.err;
    EXPECT_NE(saved, std::string::npos) << r.err;
    EXPECT_LT(ready, saved) << "the level was ready before the capture";
    return data / "Screenshots" / "Screenshot-1.png";
}

}  // namespace

TEST(RenderWindow, ALevelInPlayIsDrawnInTheWindow) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir data;
    auto r = RunGetawayInWindow(data, "5 screenshot\n5.5 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("running headless"), std::string::npos) << "a real window was opened";
    EXPECT_NE(r.err.find("render first frame"), std::string::npos);
    auto shot = ShotAfterLevelReady(r, data);
    ExpectALevelInPlay(ReadPng(shot), 540, 960);
    // On the virtual clock each drawn frame is exactly 1/60 s of game time, however long the
    // software renderer took to draw it.
    int lines = 0;
    for (size_t at = r.err.find("[trace] t="); at != std::string::npos;
         at = r.err.find("[trace] t=", at + 1)) {
        double t = 0;
        long long frame = 0;
        ASSERT_EQ(std::sscanf(r.err.c_str() + at, "[trace] t=%lf frame=%lld", &t, &frame), 2);
        EXPECT_NEAR(t, frame / 60.0, 0.0006) << r.err.substr(at, 80);
        ++lines;
    }
    EXPECT_GT(lines, 10);
}

// Under the software renderer the window draws without multisampling unless asked; asked,
// it draws into a multisampled buffer resolved into the window, whose smoothed edges add
// in-between colours to the same picture. Where the system has no sound output (the dummy
// driver) no sound device is opened unless asked.
TEST(RenderWindow, MultisamplingAndTheSoundDeviceFollowTheSystemUnlessAsked) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir plain, smooth;
    auto r = RunGetawayInWindow(plain, "5 screenshot\n5.5 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("render multisample 0 (chosen, renderer llvmpipe"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("This system has no sound output; sounds play silently"),
              std::string::npos)
        << r.err;
    auto plainShot = ReadPng(ShotAfterLevelReady(r, plain));
    ExpectALevelInPlay(plainShot, 540, 960);

    r = RunGetawayInWindow(smooth, "5 screenshot\n5.5 quit\n",
                           {"--multisample", "4", "--sound-device", "on"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("render multisample 4 (asked"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no sound output"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("No sound device"), std::string::npos) << "the dummy device opens";
    auto smoothShot = ReadPng(ShotAfterLevelReady(r, smooth));
    ExpectALevelInPlay(smoothShot, 540, 960);
    EXPECT_GT(Examine(smoothShot).distinctColours, Examine(plainShot).distinctColours * 11 / 10)
        << "smoothed edges";
}

TEST(RenderHeadless, AnOffscreenScreenshotShowsTheLevel) {
    TempDir data;
    auto r = RunGetaway(data, {"--trace"}, "3 screenshot\n3.1 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto shot = ShotAfterLevelReady(r, data);
    ExpectALevelInPlay(ReadPng(shot), 1080, 1920);
    // The offscreen size follows --screen.
    TempDir small;
    r = RunGetaway(small, {"--trace", "--screen", "720x1280"}, "3 screenshot\n3.1 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectALevelInPlay(ReadPng(ShotAfterLevelReady(r, small)), 720, 1280);
}

TEST(RenderHeadless, ScreenshotsTakenInQuickSuccessionAllKeepTheirFile) {
    TempDir data;
    // The P key goes through the screenshot manager; the script's capture through the
    // engine. Both keep counting the same files.
    auto r = RunGetaway(data, {}, "3 key P\n3.02 key P\n3.02 screenshot\n3.04 key P\n4 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> names;
    for (int n = 1; n <= 4; ++n) {
        auto p = data / "Screenshots" / ("Screenshot-" + std::to_string(n) + ".png");
        ASSERT_TRUE(std::filesystem::exists(p)) << p << "\n" << r.err;
        auto img = ReadPng(p);
        EXPECT_EQ(img.width, 1080);
        names.insert(p.filename().string());
    }
    EXPECT_FALSE(std::filesystem::exists(data / "Screenshots" / "Screenshot-5.png"));
    EXPECT_EQ(names.size(), 4u);
}

TEST(RenderHeadless, AFailedScreenshotLeavesSharingAndLinksWorking) {
    TempDir data;
    // Too large to draw offscreen: every capture fails.
    auto r = RunGetaway(data, {"--screen", "9000x9000"},
                        "3 key P\n3.5 key P\n4 click StartMenu/InstagramButton\n"
                        "6 click StartMenu/ShareButton\n7 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    size_t failures = 0;
    for (auto& l : Lines(r.err))
        if (l.find("could not be taken") != std::string::npos) ++failures;
    EXPECT_EQ(failures, 2u) << r.err;
    std::vector<std::string> calls;
    for (auto& l : Lines(ReadText(data / "platform.jsonl"))) {
        auto j = nlohmann::json::parse(l);
        std::string call = j["call"];
        if (call == "startIntent" || call == "openUrl" || call == "shareImage")
            calls.push_back(call);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"startIntent", "openUrl", "shareImage"})) << r.err;
    EXPECT_TRUE(std::filesystem::exists(data / "SharePictures" / "Icon.jpg"));
}

TEST(RenderHeadless, AScriptScreenshotThatCannotBeDrawnFailsTheRun) {
    TempDir data;
    auto r = RunGetaway(data, {"--screen", "9000x9000"}, "3 screenshot\n3.5 quit\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("screenshot: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot be drawn offscreen"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(data / "Screenshots" / "Screenshot-1.png"));
}

TEST(RenderHeadless, WithoutItsFontTheGameDrawsOnAndSaysWhere) {
    TempDir data;
    std::filesystem::create_directories(data / "no-fonts");
    auto r = RunGetaway(data, {}, "3 screenshot\n3.1 quit\n",
                        {{"GETAWAY_FONT_DIR", (data / "no-fonts").string()}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(
        r.err.find("[error] Font \"DejaVuSans-Bold\" was not found in " +
                   (data / "no-fonts").string() + " (the fonts-dejavu-core package provides it)"),
        std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::exists(data / "Screenshots" / "Screenshot-1.png"));
}
