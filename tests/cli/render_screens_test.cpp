// Every screen around a level, reached in the window the way a player reaches it and
// captured: the picture is drawn (not blank) and the screen's own buttons are shown.
#include <gtest/gtest.h>

#include <set>

#include "WindowRun.h"
#include "engine/render/ImageCodec.h"
#include "support/GameRun.h"

using namespace testsupport;

namespace {
int DistinctColours(const engine::RgbaImage& img) {
    std::set<int> colours;
    for (size_t i = 0; i + 3 < img.pixels.size(); i += 4)
        colours.insert((img.pixels[i] >> 4) << 8 | (img.pixels[i + 1] >> 4) << 4 |
                       (img.pixels[i + 2] >> 4));
    return static_cast<int>(colours.size());
}
}  // namespace

struct ScreenCase {
    const char* screen;
    const char* script;  // ends with dump-ui, screenshot and quit at the time given
    std::vector<std::string> args;
    const char* shown;  // a UI path that must be shown on that screen
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.screen; }

// One test each: a window run is slow under a software renderer and the sanitizers, and
// separate cases run in parallel, each within its own time limit.
class RenderScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(RenderScreens, IsDrawnWithItsButtons) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const ScreenCase& c = GetParam();
    TempDir data;
    // The built-in player wins the first level at about 14 s.
    double at = std::string(c.screen) == "win" ? 16.0 : 4.0;
    std::string script =
        std::string(c.script) + std::to_string(at) + " dump-ui\n+0 screenshot\n+0.1 quit\n";
    auto r = RunGetawayInWindow(data, script, c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    engine::RgbaImage img;
    std::string error;
    ASSERT_TRUE(engine::DecodeImage(ReadText(data / "Screenshots/Screenshot-1.png"), img, &error))
        << error;
    EXPECT_EQ(img.width, 540);
    EXPECT_EQ(img.height, 960);
    EXPECT_GT(DistinctColours(img), 60) << "drawn, not blank";
}

INSTANTIATE_TEST_SUITE_P(
    Each, RenderScreens,
    ::testing::Values(
        ScreenCase{"start", "", {}, "StartMenu/SettingsButton"},
        ScreenCase{"settings", "2 click StartMenu/SettingsButton\n", {},
                   "SettingsMenu/Panel/CloseButton"},
        ScreenCase{"ingame", "2 tap 270 420\n", {}, "InGameMenu/RestartButton"},
        ScreenCase{"fail", "2 tap 270 420\n2.5 console fail\n", {}, "FailMenu/DeclineButton"},
        ScreenCase{"win", "", {"--autoplay"}, "WinMenu/NextButton"},
        ScreenCase{"rate", "1.7 console level 4\n", {"--config", "AppConfig.ads=false"},
                   "RateOffer/Box"},
        ScreenCase{"message", "1.7 console level 3\n3.3 click StartMenu/ButtonsBar/RateButton\n",
                   {"--config", "AppConfig.targetStore=MYKET"}, "MessageBox/Box/OkButton"}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.screen); });
