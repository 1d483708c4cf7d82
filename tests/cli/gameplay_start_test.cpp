// How a level starts and what the player keeps from it.
#include <gtest/gtest.h>

#include <regex>

#include "support/GameRun.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

// The centre of a shown UI element, from the game's own `dump-ui` listing.
bool CentreOf(const std::string& dump, const std::string& path, float& x, float& y) {
    const std::regex re("^ui " + path + " .*rect=(-?[0-9.]+),(-?[0-9.]+),([0-9.]+),([0-9.]+)");
    for (auto& line : Lines(dump)) {
        std::smatch m;
        if (!std::regex_search(line, m, re)) continue;
        x = std::stof(m[1]) + std::stof(m[3]) / 2;
        y = std::stof(m[2]) + std::stof(m[4]) / 2;
        return true;
    }
    return false;
}

}  // namespace

TEST(Start, ATapOnAButtonDoesNotStartTheLevelATapBesideItDoes) {
    TempDir probe;
    // Well after the first Init (about 1.4 s), once the start menu's buttons take presses.
    auto r = RunGetaway(probe, {"--run-for", "2"}, "1.8 dump-ui\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    float x = 0, y = 0;
    ASSERT_TRUE(CentreOf(r.out, "StartMenu/SettingsButton", x, y))
        << "the start menu shows no settings button:\n"
        << r.out;
    TempDir data;
    const std::string script = "1.8 tap " + std::to_string(x) + " " + std::to_string(y) +
                               "\n2.5 dump-ui\n"
                               "2.8 console restart\n"
                               "3.8 tap 540 960\n";
    r = RunGetaway(data, {"--run-for", "4.3", "--trace"}, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The tap went to the button.
    EXPECT_NE(r.out.find("ui SettingsMenu "), std::string::npos) << r.out;
    auto starts = Matching(TraceOf(r.err), "event Events.Progression.Start");
    ASSERT_EQ(starts.size(), 1u) << r.err;
    EXPECT_GE(starts[0].t, 3.8);
}

TEST(Start, KeysPickedUpAreKept) {
    // Level 4 has a key on its path; the built-in player plays it through.
    TempDir data;
    StartOnLevel(data.Path(), 4);
    auto r = RunGetaway(data, {"--run-for", "40", "--autoplay", "--config", "AutoPlayer.levels=1",
                               "--config", "AutoPlayer.report=true"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("level-check template=4 result=won"), std::string::npos) << r.out;
    EXPECT_EQ(ReadBytes(data / "Saves/keys.bin"), SaveBytes({0, 1}));
    EXPECT_EQ(ReadBytes(data / "Saves/gems.bin"), SaveBytes({0, 3}));
}
