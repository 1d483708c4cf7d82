// Every try of a level ends once, as a win or as a fail, whatever happens at the same time.
#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

struct Outcome {
    size_t wins = 0, fails = 0, deaths = 0;
    std::vector<TraceLine> trace;
    int exitCode = -1;
    std::string err;
};

Outcome Play(const std::string& fixture, const std::string& script, double seconds) {
    TempDir dir, data;
    auto content = MakeFixtureContent(dir.Path(), {fixture});
    // The timings are the game's own, not the steering lesson's slowed ones.
    KnowsHowToSteer(data.Path());
    auto r = RunGetaway(data, {"--run-for", std::to_string(seconds), "--trace"}, script,
                        {{"GETAWAY_CONTENT_DIR", content.string()}});
    Outcome o;
    o.exitCode = r.exitCode;
    o.err = r.err;
    o.trace = TraceOf(r.err);
    o.wins = Matching(o.trace, "event Events.Progression.Win").size();
    o.fails = Matching(o.trace, "event Events.Progression.Fail").size();
    o.deaths = Matching(o.trace, "villain dies").size();
    return o;
}

}  // namespace

TEST(Outcomes, OneTryEndsOnce) {
    struct Case {
        const char* what;
        const char* fixture;
        const char* script;
        size_t wins, fails, deaths;
    };
    const Case cases[] = {
        // Two officers on either side expose him in the same step; their gauges fill together.
        {"two gauges full at once", "two_gauges", "1.5 tap 540 960\n", 0, 1, 1},
        // A gauge still filling when he reaches the car no longer counts.
        {"gauge running at the win", "late_gauge", "1.5 tap 540 960\n", 1, 0, 0},
        // Struck by a follower, and a gauge fills before the strike lands: one death.
        {"strike, then a full gauge", "strike_and_gauge", "1.5 tap 540 960\n", 0, 1, 1},
        // Struck on the last steps: he does not reach the car.
        {"struck at the end of the path", "strike_at_the_end", "1.5 tap 540 960\n", 0, 1, 1},
        // Shot, then the level is skipped before the fail is due: the skip wins, no fail.
        {"skipped while dying", "sitting", "1.5 tap 540 960\n8.0 console win\n", 1, 0, 1},
        // Failed from the console while walking: reaching the end wins nothing.
        {"failed, then walks on", "walk", "1.5 tap 540 960\n6 console fail\n", 0, 1, 0},
        // Skipping a level already won is refused.
        {"skipped after the win", "walk", "1.5 tap 540 960\n15 console win\n", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Play(c.fixture, c.script, 16);
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.wins, c.wins);
        EXPECT_EQ(o.fails, c.fails);
        EXPECT_EQ(o.deaths, c.deaths);
    }
}
