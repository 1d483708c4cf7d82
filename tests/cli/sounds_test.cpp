// The sounds of a level, as the trace of a headless run records each play: when they come,
// how they are paced, and the music preference of settings.json.
#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

constexpr double FRAME = 1.0 / 60;

std::vector<TraceLine> PlayFixture(const std::string& level, double seconds) {
    TempDir dir, data;
    auto content = MakeFixtureContent(dir.Path(), {level});
    auto r = RunGetaway(data, {"--run-for", std::to_string(seconds), "--trace"},
                        "1.5 tap 540 960\n", {{"GETAWAY_CONTENT_DIR", content.string()}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return TraceOf(r.err);
}

double FirstAt(const std::vector<TraceLine>& trace, const std::string& what) {
    auto m = Matching(trace, what);
    EXPECT_FALSE(m.empty()) << what;
    return m.empty() ? -1 : m.front().t;
}

std::vector<double> Times(const std::vector<TraceLine>& lines) {
    std::vector<double> out;
    for (auto& l : lines) out.push_back(l.t);
    return out;
}

}  // namespace

TEST(Sounds, FootstepsWhileHeWalksAndTheGetawayEndsWithTheDoorAndTheEngine) {
    auto trace = PlayFixture("walk", 20);
    const double walks = FirstAt(trace, "villain walks");
    const double win = FirstAt(trace, "event Events.Progression.Win");
    const auto steps = Times(Matching(trace, "sfx footstep *"));
    ASSERT_GE(steps.size(), 20u);
    EXPECT_NEAR(steps.front(), walks, 2 * FRAME);
    EXPECT_LE(steps.back(), win);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i] - steps[i - 1], 0.34, FRAME);
    EXPECT_EQ(Matching(trace, "sfx win *").size(), 1u);
    const auto slams = Times(Matching(trace, "sfx door-slam *"));
    const auto engines = Times(Matching(trace, "sfx car-engine *"));
    ASSERT_EQ(slams.size(), 1u);
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_GT(slams[0], win + 1.0) << "the door shuts once he sits in the car";
    EXPECT_NEAR(engines[0], slams[0], 1e-9);
    // Neither a shot nor a fail in a level without officers.
    EXPECT_TRUE(Matching(trace, "sfx gunshot *").empty());
    EXPECT_TRUE(Matching(trace, "sfx fail *").empty());
}

TEST(Sounds, TheWarningBeepsFasterAsTheGaugeFillsThenTheShotAndTheFailSting) {
    auto trace = PlayFixture("sitting", 14);
    const double exposed = FirstAt(trace, "gauge Sitting/Police/Sitter");
    const double fired = FirstAt(trace, "anim Sitting/Police/Sitter/Model trigger fire");
    const double fail = FirstAt(trace, "event Events.Progression.Fail");
    const auto beeps = Times(Matching(trace, "sfx danger-warning *"));
    ASSERT_GE(beeps.size(), 4u) << "one second of gauge";
    EXPECT_NEAR(beeps.front(), exposed, 2 * FRAME);
    EXPECT_LT(beeps.back(), fired);
    // Each gap is shorter than the one before: the beeps run faster as the gauge fills.
    for (size_t i = 2; i < beeps.size(); ++i)
        EXPECT_LT(beeps[i] - beeps[i - 1], beeps[i - 1] - beeps[i - 2]) << "beep " << i;
    const auto shots = Times(Matching(trace, "sfx gunshot *"));
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NEAR(shots[0], fired, 1e-9);
    const auto stings = Times(Matching(trace, "sfx fail *"));
    ASSERT_EQ(stings.size(), 1u);
    EXPECT_NEAR(stings[0], fail, 1e-9);
    // He stops walking when he is shot: no footsteps after.
    for (double t : Times(Matching(trace, "sfx footstep *"))) EXPECT_LE(t, fired);
}

TEST(Sounds, EveryGemPickedUpChimes) {
    // Level 4 has three gems on its path; the built-in player plays it through.
    TempDir data;
    StartOnLevel(data.Path(), 4);
    auto r = RunGetaway(
        data, {"--run-for", "40", "--autoplay", "--trace", "--config", "AutoPlayer.levels=1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Matching(TraceOf(r.err), "sfx gem-pickup *").size(), 3u);
    EXPECT_EQ(ReadBytes(data / "Saves/gems.bin"), SaveBytes({0, 3}));
}

TEST(Sounds, TheMusicLoopsFromTheStartWhileTheMusicPreferenceIsOn) {
    struct Case {
        const char* settings;  // "" for a first launch
        bool plays;
    };
    for (auto c : {Case{"", true}, Case{R"({"language": "English", "music": 1, "sound": 1})", true},
                   Case{R"({"language": "English", "music": 0, "sound": 1})", false}}) {
        SCOPED_TRACE(*c.settings ? c.settings : "first launch");
        TempDir data;
        if (*c.settings) WriteText(data / "settings.json", c.settings);
        // Across a level restart the track keeps playing: it starts once.
        auto r = RunGetaway(data, {"--run-for", "4", "--trace"},
                            "1.5 tap 540 960\n2.5 console restart\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto trace = TraceOf(r.err);
        const auto plays = Matching(trace, "music play music");
        EXPECT_EQ(plays.size(), c.plays ? 1u : 0u) << r.err;
        if (c.plays) {
            EXPECT_LT(plays[0].t, 1.2) << "before the first level is ready";
        }
        EXPECT_TRUE(Matching(trace, "music stop *").empty());
        // The pooled effects never play it.
        EXPECT_TRUE(Matching(trace, "sfx music *").empty());
    }
}
