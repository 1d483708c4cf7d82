// Plays small test levels headless through the real game and reads what its trace shows:
// when the villain walks, how fast, when officers fire, when the level ends.
#include <gtest/gtest.h>

#include <cmath>

#include "cli/ui_support.h"
#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

constexpr double FRAME = 1.0 / 60;
// Seconds of grace after a second chance before officers aim again.
constexpr double REVIVE_GRACE = 1.0;

// A folder with its own content (the named test levels) and a data folder.
struct FixtureRun {
    explicit FixtureRun(const std::vector<std::string>& levels)
        : content(MakeFixtureContent(dir.Path(), levels)) {}
    ProcessResult Run(const std::string& script, double seconds, int level = 1,
                      bool adsServed = false) {
        TempDir data;
        // The timings are the game's own, not the steering lesson's slowed ones.
        KnowsHowToSteer(data.Path());
        if (level != 1) StartOnLevel(data.Path(), level);
        std::vector<std::string> args = {"--run-for", std::to_string(seconds), "--trace"};
        if (adsServed) {
            // Every zone served, every rewarded show paid at once.
            WriteText(data / "ads.txt", "\n");
            for (const std::string& a : {std::string("AdConfig.provider=scripted"),
                                         "AdConfig.script=" + (data / "ads.txt").string()}) {
                args.push_back("--config");
                args.push_back(a);
            }
        }
        auto r = RunGetaway(data, args, script, {{"GETAWAY_CONTENT_DIR", content.string()}});
        lastProgress = ReadBytes(data / "Saves/progress.bin");
        return r;
    }
    // The trace of a run that must end normally.
    std::vector<TraceLine> Play(const std::string& script, double seconds, int level = 1) {
        auto r = Run(script, seconds, level);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return TraceOf(r.err);
    }
    TempDir dir;
    std::filesystem::path content;
    std::vector<uint8_t> lastProgress;
};

double Only(const std::vector<TraceLine>& trace, const std::string& what) {
    auto m = Matching(trace, what);
    EXPECT_EQ(m.size(), 1u) << what;
    return m.empty() ? -1 : m[0].t;
}

constexpr const char* TAP_AT_1_5 = "1.5 tap 540 960\n";

}  // namespace

TEST(Villain, WalksAfterThreeSecondsAtThreeUnitsPerSecondAndWinsOnce) {
    FixtureRun run({"walk"});
    auto trace = run.Play(TAP_AT_1_5, 20);
    const double start = Only(trace, "event Events.Progression.Start");
    const double walks = Only(trace, "villain walks");
    const double win = Only(trace, "event Events.Progression.Win");
    EXPECT_NEAR(walks - start, 3.0, 2 * FRAME);
    // 30 units of path at 3 units a second.
    EXPECT_NEAR(win - walks, 10.0, 2 * FRAME);
    EXPECT_EQ(Matching(trace, "anim Walk/Villain/Model trigger start").size(), 1u);
    EXPECT_EQ(Matching(trace, "event Events.Progression.Fail").size(), 0u);
    EXPECT_EQ(Matching(trace, "state WON").size(), 1u);
    // The getaway: release, the villain sits in the car.
    EXPECT_EQ(Matching(trace, "anim Walk/Villain/Model trigger sit").size(), 1u);
}

TEST(Villain, UnsteeredInFrontOfASittingOfficerIsShotAfterOneSecondAndFailsTwoSecondsLater) {
    FixtureRun run({"sitting"});
    auto trace = run.Play(TAP_AT_1_5, 14);
    const double walks = Only(trace, "villain walks");
    const double exposed = Only(trace, "gauge Sitting/Police/Sitter");
    const double fired = Only(trace, "anim Sitting/Police/Sitter/Model trigger fire");
    const double dies = Only(trace, "villain dies");
    const double fail = Only(trace, "event Events.Progression.Fail");
    EXPECT_NEAR(fired - exposed, 1.0, 2 * FRAME);
    EXPECT_NEAR(dies, fired, 1e-9);
    EXPECT_NEAR(fail - dies, 2.0, 2 * FRAME);
    EXPECT_EQ(Matching(trace, "event Events.Progression.Win").size(), 0u);
    // The fail carries how far along the path he got; the schedule keeps the best try.
    const int walked = static_cast<int>(std::floor((dies - walks) * 3.0 / 30.0 * 100.0));
    ASSERT_EQ(run.lastProgress.size(), 16u);
    const int recorded = run.lastProgress[8];
    EXPECT_NEAR(recorded, walked, 1);
    EXPECT_GT(recorded, 0);
}

TEST(Villain, ASecondChanceGivesOneSecondOfGraceWithACountdownThenGaugesStartFromEmpty) {
    FixtureRun run({"sitting"});
    auto probe = run.Play(TAP_AT_1_5, 10);
    const double fail = Only(probe, "event Events.Progression.Fail");
    char script[256];
    std::snprintf(script, sizeof script,
                  "%s%.3f click FailMenu/SecondChance\n%.3f dump-ui\n%.3f dump-ui\n", TAP_AT_1_5,
                  fail + 1.5, fail + 1.9, fail + 2.7);
    auto r = run.Run(script, fail + 6, 1, true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto trace = TraceOf(r.err);
    const double revived = Only(trace, "villain revived");
    EXPECT_NEAR(revived, fail + 1.5, 0.1);
    // Nobody aims during the grace: the officer's gauge starts from empty a second later.
    auto gauges = Matching(trace, "gauge Sitting/Police/Sitter");
    ASSERT_EQ(gauges.size(), 2u);
    EXPECT_NEAR(gauges[1].t - revived, REVIVE_GRACE, 2 * FRAME);
    EXPECT_NEAR(Only(trace, "revive grace over"), gauges[1].t, 2 * FRAME);
    auto fired = Matching(trace, "anim Sitting/Police/Sitter/Model trigger fire");
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[1].t - gauges[1].t, 1.0, 2 * FRAME);
    // The countdown is on screen through the grace, and gone after it.
    auto dumps = uicli::Dumps(r.out);
    ASSERT_EQ(dumps.size(), 2u) << r.out;
    const double left = REVIVE_GRACE - (fail + 1.9 - revived);
    EXPECT_NEAR(std::stod(dumps[0].Text("Threats/ReviveCountdown/Seconds")), left, 0.1);
    EXPECT_FALSE(dumps[1].Has("Threats/ReviveCountdown"));
}

TEST(Villain, AShotIsHeardKnocksHimBackAndShakesTheCameraAtOnce) {
    FixtureRun run({"sitting"});
    auto trace = run.Play(TAP_AT_1_5, 8);
    const double fired = Only(trace, "anim Sitting/Police/Sitter/Model trigger fire");
    for (const char* what :
         {"sfx gunshot *", "shot Sitting/Police/Sitter/Gun", "camera shake", "villain hit"}) {
        SCOPED_TRACE(what);
        auto lines = Matching(trace, what);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].frame, Matching(trace, "villain dies")[0].frame);
        EXPECT_NEAR(lines[0].t, fired, 1e-9);
    }
}

TEST(Villain, FacingWithinThirtyDegreesKeepsAnOfficerFromFiring) {
    struct Case {
        int level;
        bool shot;
    };
    FixtureRun run({"facing29", "facing31"});
    for (Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.level == 1 ? "29 degrees" : "31 degrees");
        auto trace = run.Play(TAP_AT_1_5, 17, c.level);
        const auto gauges = Matching(trace, "gauge *");
        const auto fired = Matching(trace, "anim *Sitter/Model trigger fire");
        if (!c.shot) {
            EXPECT_TRUE(gauges.empty());
            EXPECT_TRUE(fired.empty());
            EXPECT_EQ(Matching(trace, "event Events.Progression.Win").size(), 1u);
            continue;
        }
        ASSERT_EQ(gauges.size(), 1u);
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_NEAR(gauges[0].t, Only(trace, "villain walks"), 2 * FRAME);
        EXPECT_NEAR(fired[0].t - gauges[0].t, 1.0, 2 * FRAME);
        EXPECT_NEAR(Only(trace, "event Events.Progression.Fail") - fired[0].t, 2.0, 2 * FRAME);
    }
}

TEST(Villain, TurnsTowardScreenUpBeforeTheFirstDrag) {
    // He starts facing east with an officer to the north: only turning to yaw 0 saves him.
    FixtureRun run({"turn_to_zero"});
    auto trace = run.Play(TAP_AT_1_5, 17);
    EXPECT_EQ(Matching(trace, "gauge TurnToZero/Police/Sitter").size(), 1u);
    EXPECT_TRUE(Matching(trace, "anim *trigger fire").empty());
    EXPECT_EQ(Matching(trace, "event Events.Progression.Win").size(), 1u);
}

TEST(Villain, SteeringFollowsTheDragByTheShareOfTheScreenDiagonal) {
    // 1080 x 1920: the divisor is (1080 + 1920) * 1.4142135 / 2 = 2121.32 pixels.
    const double divisor = (1080.0 + 1920.0) * 1.4142135 * 0.5;
    auto turn = [](double from, double to) {
        double d = std::fmod(to - from + 360.0, 360.0);
        return d > 180 ? d - 360 : d;
    };
    FixtureRun run({"walk"});
    const std::string script = std::string(TAP_AT_1_5) +
                               // The first drag sets the direction outright: straight up.
                               "5.0 touch down 540 400\n"
                               "5.1 touch move 540 500\n"
                               "5.3 touch up\n"
                               // 10 pixels right: a tenth of the turn per frame, held still.
                               "5.5 touch down 540 900\n"
                               "5.6 touch move 550 900\n"
                               "5.7 touch up\n"
                               // 2122 pixels or more: at once (up and to the right).
                               "6.0 touch down 10 10\n"
                               "6.1 touch move 1050 1859\n"
                               "6.2 touch up\n"
                               // 1060 pixels, 90 degrees further round: half the turn.
                               "6.5 touch down 1000 500\n"
                               "6.6 touch move 76.71 1020.76\n"
                               "6.62 touch up\n";
    auto r = run.Run(script, 8);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto trace = Matching(TraceOf(r.err), "steer *");
    // The directions set while one drag was held, in order.
    auto during = [&trace](double from, double to) {
        std::vector<double> out;
        for (auto& l : trace)
            if (l.t >= from && l.t < to) out.push_back(std::stod(l.what.substr(6)));
        return out;
    };
    auto up = during(5.0, 5.3);
    ASSERT_FALSE(up.empty()) << r.err;
    EXPECT_NEAR(up[0], 90.0, 0.01);
    // Held away from where it went down, the finger keeps turning every frame.
    auto small = during(5.5, 5.7);
    ASSERT_GE(small.size(), 3u);
    double expected = 90.0;
    for (size_t frame = 0; frame < 3; ++frame) {
        expected += 0.1 * turn(expected, 0.0);
        EXPECT_NEAR(small[frame], expected, 0.02) << "frame " << frame;
    }
    auto longDrag = during(6.0, 6.2);
    ASSERT_FALSE(longDrag.empty());
    const double diagonal = std::atan2(1849.0, 1040.0) * 180 / M_PI;
    EXPECT_NEAR(longDrag[0], diagonal, 0.02);
    auto half = during(6.5, 6.62);
    ASSERT_FALSE(half.empty());
    const double dragged = std::hypot(76.71 - 1000, 1020.76 - 500);
    const double toward = std::atan2(1020.76 - 500, 76.71 - 1000) * 180 / M_PI;
    const double share = std::clamp(dragged / divisor, 0.1, 1.0);
    EXPECT_NEAR(share, 0.5, 0.001);
    EXPECT_NEAR(half[0], longDrag.back() + share * turn(longDrag.back(), toward), 0.05);
}

TEST(Villain, ADragBegunDuringTheStartDelayStillSteersWhenHeSetsOff) {
    // The touch that starts the level is held and dragged right before he walks; it is the
    // same drag when he sets off, not a fresh one anchored where the finger now rests.
    FixtureRun run({"walk"});
    auto trace = run.Play(
        "1.5 touch down 540 960\n"
        "2.0 touch move 900 960\n"
        "6.0 touch up\n",
        7);
    const double walks = Only(trace, "villain walks");
    ASSERT_GT(walks, 2.0);
    const auto steer = Matching(trace, "steer *");
    ASSERT_FALSE(steer.empty());
    const TraceLine* last = nullptr;
    for (auto& l : steer)
        if (l.t <= walks) last = &l;
    ASSERT_NE(last, nullptr) << "no steering before he set off";
    EXPECT_NEAR(std::stod(last->what.substr(6)), 0.0, 0.01) << "screen right";
    // Held still, the same drag keeps its direction after he sets off.
    for (auto& l : steer) {
        if (l.t <= walks) continue;
        EXPECT_NEAR(std::stod(l.what.substr(6)), 0.0, 0.01) << l.t;
    }
}

TEST(Officers, RangesAtTheirBoundaries) {
    struct Case {
        const char* fixture;
        const char* expectation;
        bool gauge, walks, strikes, wins;
    };
    const Case cases[] = {
        {"sitting_7_70", "sitting at 7.7: in range, left behind", true, false, false, true},
        {"sitting_7_75", "sitting at 7.75: out of range", false, false, false, true},
        {"follower_2_60", "following at 2.6: walks up, then strikes", false, true, true, false},
        {"follower_2_50", "following at 2.5: strikes at once", false, false, true, false},
    };
    std::vector<std::string> levels;
    for (auto& c : cases) levels.push_back(c.fixture);
    FixtureRun run(levels);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.expectation);
        auto trace = run.Play(TAP_AT_1_5, 16, static_cast<int>(i) + 1);
        EXPECT_EQ(!Matching(trace, "gauge *").empty(), c.gauge);
        // Whether he walked up before the villain set off (he walks whenever in range).
        const auto walking = Matching(trace, "anim *Follower/Model isWalking true");
        const bool walkedFirst = !walking.empty() && walking[0].t < Only(trace, "villain walks");
        EXPECT_EQ(walkedFirst, c.walks);
        EXPECT_EQ(!Matching(trace, "anim *Follower/Model trigger fire").empty(), c.strikes);
        EXPECT_EQ(Matching(trace, "event Events.Progression.Win").size(), c.wins ? 1u : 0u);
        if (c.strikes) {
            // The strike lands half a second after the officer swings.
            const double swing = Matching(trace, "anim *Follower/Model trigger fire")[0].t;
            EXPECT_NEAR(Only(trace, "villain dies") - swing, 0.5, 2 * FRAME);
        }
    }
}

TEST(Officers, PatrolWalksSixUnitsInThreeSecondsAndBackForever) {
    FixtureRun run({"patrol"});
    auto turns = Matching(run.Play("", 14), "anim Patrol/Police/Walker/Model isGoingLeft *");
    ASSERT_GE(turns.size(), 4u);
    EXPECT_EQ(turns[0].what, "anim Patrol/Police/Walker/Model isGoingLeft true");
    for (size_t i = 1; i < turns.size(); ++i) {
        EXPECT_NEAR(turns[i].t - turns[i - 1].t, 3.0, 2 * FRAME) << i;
        const bool left = i % 2 == 0;
        EXPECT_EQ(turns[i].what, std::string("anim Patrol/Police/Walker/Model isGoingLeft ") +
                                     (left ? "true" : "false"));
    }
}

TEST(Officers, FollowerAtTwoPointFourStrikesAndTheVillainDiesOnceHalfASecondLater) {
    FixtureRun run({"followers_2_40"});
    auto trace = run.Play(TAP_AT_1_5, 10);
    const double walks = Only(trace, "villain walks");
    const double struck = Only(trace, "anim Followers240/Police/First/Model trigger fire");
    // The second follower is as close, but only one may strike.
    EXPECT_TRUE(Matching(trace, "anim Followers240/Police/Second/Model trigger fire").empty());
    EXPECT_NEAR(struck, walks, 2 * FRAME);
    const double dies = Only(trace, "villain dies");
    EXPECT_NEAR(dies - struck, 0.5, 2 * FRAME);
    EXPECT_NEAR(Only(trace, "event Events.Progression.Fail") - dies, 2.0, 2 * FRAME);
    EXPECT_EQ(Matching(trace, "anim Followers240/Villain/Model trigger die").size(), 1u);
}
