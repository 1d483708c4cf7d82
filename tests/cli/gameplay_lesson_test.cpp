// The first levels teach a new player to steer: the first time an officer is about to fire,
// the game slows, a hint and a dragging hand show, until the villain faces him. Played
// headless through the real game on the "sitting" test level, read from the trace, dump-ui
// and settings.json.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "cli/sitting_fixture.h"
#include "cli/ui_support.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace uicli;
using namespace sittingfixture;

namespace {

constexpr double FRAME = 1.0 / 60;
const char* const GAUGE = "gauge Sitting/Police/Sitter";
const char* const FIRE = "anim Sitting/Police/Sitter/Model trigger fire";
const char* const HINT = "SteerLesson/Hint";
const char* const HAND = "SteerLesson/Hand";

// Four copies of the sitting level, so levels 1 to 4 are the same street.
struct LessonLevels {
    LessonLevels()
        : content(gameplaytest::MakeFixtureContent(dir.Path(),
                                                   {"sitting", "sitting", "sitting", "sitting"})) {}
    Run Play(const TempDir& data, const std::string& script, double seconds) const {
        return uicli::Play(data, script, seconds, {{"GETAWAY_CONTENT_DIR", content.string()}});
    }
    TempDir dir;
    std::filesystem::path content;
};

double Once(const Run& run, const std::string& what) {
    auto t = TimesOf(run.trace, what);
    EXPECT_EQ(t.size(), 1u) << what;
    return t.empty() ? -1 : t[0];
}

// A dump-ui every quarter second from 4 s to 12 s.
std::string UnsteeredWithDumps() {
    std::string s = At(1.5, "tap 540 900");
    for (double t = 4; t < 12; t += 0.25) s += At(t, "dump-ui");
    return s;
}

bool LearnedOnDisk(const TempDir& data) {
    auto settings = nlohmann::json::parse(ReadText(data / "settings.json"));
    return settings.value("steeredPastOfficer", 0) == 1;
}

}  // namespace

TEST(SteerLesson, TheFirstThreeLevelsSlowForTheFirstShotAndLevelFourDoesNot) {
    LessonLevels levels;
    struct Case {
        int level;
        bool taught;
    };
    for (Case c : {Case{1, true}, Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        TempDir data;
        if (c.level != 1) gameplaytest::StartOnLevel(data.Path(), c.level);
        auto run = levels.Play(data, UnsteeredWithDumps(), 14);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        const double gauge = Once(run, GAUGE);
        const double fired = Once(run, FIRE);
        size_t hints = 0;
        std::set<float> handPlaces;
        for (const UiDump& d : run.dumps) {
            if (!d.Has(HINT)) continue;
            ++hints;
            EXPECT_GE(d.t, gauge);
            EXPECT_LE(d.t, fired);
            EXPECT_EQ(d.Text(HINT), "DRAG TO FACE THE OFFICER!");
            ASSERT_TRUE(d.Has(HAND));
            handPlaces.insert(d.At(HAND).x + d.At(HAND).y * 10000);
        }
        if (!c.taught) {
            EXPECT_EQ(hints, 0u);
            EXPECT_TRUE(TimesOf(run.trace, "lesson shows Sitting/Police/Sitter").empty());
            EXPECT_NEAR(fired - gauge, 1.0, 2 * FRAME);
            continue;
        }
        EXPECT_EQ(Once(run, "lesson shows Sitting/Police/Sitter"), gauge);
        // Unsteered, the one-second gauge takes four seconds at a quarter speed, and the
        // lesson goes with the shot.
        EXPECT_NEAR(fired - gauge, 1.0 / 0.25, 2 * FRAME);
        EXPECT_NEAR(Once(run, "lesson ends over"), fired, 2 * FRAME);
        EXPECT_GE(hints, 12u);
        EXPECT_GE(handPlaces.size(), 4u) << "the hand drags";
        EXPECT_FALSE(LearnedOnDisk(data));
        // Back to full speed once it is over: the fail follows the shot by two seconds.
        EXPECT_NEAR(Once(run, "event Events.Progression.Fail") - fired, 2.0, 2 * FRAME);
    }
}

TEST(SteerLesson, TurningTowardTheOfficerEndsItAndItNeverComesBack) {
    LessonLevels levels;
    TempDir data;
    auto probe = levels.Play(data, At(1.5, "tap 540 900"), 10);
    const double walks = Once(probe, "villain walks");
    const double gauge = Once(probe, GAUGE);
    std::filesystem::remove_all(data.Path());

    // Taught: the player turns him a moment after the hint shows and keeps facing the officer.
    const double turn = gauge + 0.3;
    auto run = levels.Play(data, Script(FaceOfficer(walks, turn, walks + 8, 0.5)), 20);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(Once(run, "lesson shows Sitting/Police/Sitter"), gauge);
    const double learned = Once(run, "lesson learned");
    EXPECT_GT(learned, turn);
    EXPECT_NEAR(Once(run, "lesson ends faced"), learned, 2 * FRAME);
    EXPECT_TRUE(TimesOf(run.trace, FIRE).empty());
    // Faced in time: a short sound says so, once.
    std::vector<double> faced;
    for (auto& l : run.trace)
        if (l.what.rfind("sfx officer-faced ", 0) == 0) faced.push_back(l.t);
    ASSERT_EQ(faced.size(), 1u);
    EXPECT_NEAR(faced[0], learned, 2 * FRAME);
    EXPECT_EQ(TimesOf(run.trace, "event Events.Progression.Win").size(), 1u);
    EXPECT_TRUE(LearnedOnDisk(data));

    // A new run on the same data: level 2, unsteered, and no lesson any more.
    const auto progress = gameplaytest::ReadBytes(data / "Saves/progress.bin");
    ASSERT_GE(progress.size(), 8u);
    EXPECT_EQ(progress[4], 2) << "the win moved him on to level 2";
    run = levels.Play(data, UnsteeredWithDumps(), 14);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_TRUE(TimesOf(run.trace, "lesson shows Sitting/Police/Sitter").empty());
    for (const UiDump& d : run.dumps) EXPECT_FALSE(d.Has(HINT)) << d.t;
    EXPECT_NEAR(Once(run, FIRE) - Once(run, GAUGE), 1.0, 2 * FRAME);
}
