// How a level starts and what the player keeps from it.
#include <gtest/gtest.h>

#include <fstream>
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

TEST(Start, KeysPickedUpAreKeptAndTheThirdOpensTheChestOfGems) {
    // Level 4 has a key on its path; the built-in player plays it through.
    struct Case {
        int32_t keysBefore, keysAfter, gemsAfter;
        bool chest;
    };
    for (const Case& c : {Case{0, 1, 3, false}, Case{2, 0, 3 + 50, true}}) {
        SCOPED_TRACE("keys before " + std::to_string(c.keysBefore));
        TempDir data;
        StartOnLevel(data.Path(), 4);
        const auto keys = SaveBytes({0, c.keysBefore});
        std::ofstream(data / "Saves/keys.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(keys.data()),
                   static_cast<std::streamsize>(keys.size()));
        auto r = RunGetaway(data, {"--run-for", "40", "--autoplay", "--trace", "--config",
                                   "AutoPlayer.levels=1", "--config", "AutoPlayer.report=true"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("level-check template=4 result=won"), std::string::npos) << r.out;
        EXPECT_EQ(ReadBytes(data / "Saves/keys.bin"), SaveBytes({0, c.keysAfter}));
        EXPECT_EQ(ReadBytes(data / "Saves/gems.bin"), SaveBytes({0, c.gemsAfter}));
        EXPECT_EQ(Matching(TraceOf(r.err), "key chest opened").size(), c.chest ? 1u : 0u);
    }
}

// A touchpad click presses and releases within one frame. When the button it hits closes at
// once, the release leaves nothing under the pointer, yet the press was the button's and must
// not start the level behind it; a quick click on the street afterwards still does.
TEST(Start, AQuickClickOnAButtonThatClosesItsMenuDoesNotStartTheLevel) {
    struct Case {
        const char* setup;  // runs before the quick click at 3 s
        const char* button;
        const char* shownAfter;  // an element the click leaves shown ("" for none)
        const char* goneAfter;   // an element the click closes ("" for none)
    };
    const Case cases[] = {
        {"2 click StartMenu/SettingsButton\n", "SettingsMenu/Panel/CloseButton", "StartMenu ",
         "SettingsMenu "},
        {"", "StartMenu/SettingsButton", "SettingsMenu ", ""},
        {"2 click StartMenu/SettingsButton\n", "SettingsMenu/Panel/Sound/SoundButton",
         "SettingsMenu ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        TempDir probe;
        auto r = RunGetaway(probe, {"--run-for", "3.1"}, std::string(c.setup) + "3 dump-ui\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        float x = 0, y = 0;
        ASSERT_TRUE(CentreOf(r.out, c.button, x, y)) << r.out;
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        TempDir data;
        r = RunGetaway(
            data, {"--run-for", "5", "--trace"},
            std::string(c.setup) + "2.5 touch down " + at + "\n2.5 touch up\n" + "3.5 dump-ui\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Matching(TraceOf(r.err), "event Events.Progression.Start").empty()) << r.err;
        if (*c.shownAfter) {
            EXPECT_NE(r.out.find(std::string("ui ") + c.shownAfter), r.out.npos);
        }
        if (*c.goneAfter) {
            EXPECT_EQ(r.out.find(std::string("ui ") + c.goneAfter), r.out.npos);
        }
    }
}

TEST(Start, AQuickClickOnTheStreetStartsTheLevel) {
    TempDir data;
    auto r = RunGetaway(data, {"--run-for", "3", "--trace"}, "2 touch down 540 960\n2 touch up\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto starts = Matching(TraceOf(r.err), "event Events.Progression.Start");
    ASSERT_EQ(starts.size(), 1u) << r.err;
    EXPECT_NEAR(starts[0].t, 2.0, 0.02);
}
