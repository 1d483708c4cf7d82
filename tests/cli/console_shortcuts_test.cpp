// The log console and the keyboard shortcuts of the real game, driven by script keys.
#include <gtest/gtest.h>

#include <regex>

#include "WindowRun.h"
#include "engine/render/ImageCodec.h"
#include "support/GameRun.h"

using namespace testsupport;

namespace {
// Trace lines "event NAME" with their times.
std::vector<double> EventTimes(const std::string& err, const std::string& event) {
    std::vector<double> out;
    std::regex re(R"(^\[trace\] t=([0-9.]+) frame=[0-9]+ event (.*)$)");
    for (auto& l : Lines(err)) {
        std::smatch m;
        if (std::regex_match(l, m, re) && m[2] == event) out.push_back(std::stod(m[1]));
    }
    return out;
}

// The text of the help listing after "Shortcuts:", up to the next log line.
std::string ShortcutListing(const std::string& err) {
    auto at = err.find("\nShortcuts:\n");
    if (at == std::string::npos) return "";
    at += 12;
    auto end = err.find("\n[", at);
    return err.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}
}  // namespace

TEST(ConsoleHelp, TheListingEndsWithEveryShortcut) {
    TempDir data;
    auto r = RunGetaway(data, {}, "3 console help\n3.1 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("[info] Commands:\n  reset - Resets the scene\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(ShortcutListing(r.err),
              "R: reset\nU: toggleui\nG: addgems 1000 / spendgems 1000\nP: Take screenshot\n");
}

TEST(ConsoleShortcuts, KeysRunTheirCommandsWithAndWithoutShift) {
    TempDir data;
    auto r = RunGetaway(data, {"--trace"},
                        "3 key G\n"
                        "3.2 key shift+G\n"
                        "3.4 key shift+R\n"  // "reset" has no shift command
                        "3.6 key `\n"        // the log console opens...
                        "3.8 key G\n"        // ...and shortcuts rest
                        "3.9 key R\n"
                        "4.0 key f1\n"  // closed again
                        "4.2 key R\n"
                        "4.25 key R\n"  // during that restart: nothing
                        "6 key R\n"
                        "7 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto adds = EventTimes(r.err, "Events.Progression.AddGems");
    ASSERT_EQ(adds.size(), 1u) << r.err;
    EXPECT_NEAR(adds[0], 3.0, 0.02);
    auto spends = EventTimes(r.err, "Events.Progression.SpendGems");
    ASSERT_EQ(spends.size(), 1u);
    EXPECT_NEAR(spends[0], 3.2, 0.02);
    auto ends = EventTimes(r.err, "Events.Core.End");
    ASSERT_EQ(ends.size(), 2u) << "one restart from 4.2, none from shift+R, the open console "
                                  "or the press during the transition, one from 6";
    EXPECT_GT(ends[0], 4.2);
    EXPECT_LT(ends[0], 4.6);
    EXPECT_GT(ends[1], 6.0);
}

TEST(ConsoleWindow, OpensOverTheGameInTheWindowAndHoldsTheShortcuts) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir data;
    auto r = RunGetawayInWindow(data,
                                "5 key `\n5.5 key G\n6 screenshot\n6.2 key `\n6.5 key G\n7 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("The log console has no window"), std::string::npos) << r.err;
    auto adds = EventTimes(r.err, "Events.Progression.AddGems");
    ASSERT_EQ(adds.size(), 1u) << "only after the console closed";
    EXPECT_GT(adds[0], 6.2);
    // The console window's title bar is drawn across the top of the picture.
    engine::RgbaImage img;
    ASSERT_TRUE(engine::DecodeImage(ReadText(data / "Screenshots" / "Screenshot-1.png"), img));
    int title = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
            // Dear ImGui's dark style: an active title bar of (0.16, 0.29, 0.48).
            if (std::abs(p[0] - 41) < 12 && std::abs(p[1] - 74) < 12 && std::abs(p[2] - 122) < 12)
                ++title;
        }
    EXPECT_GT(title, img.width * 5) << "the console window is on screen";
}
