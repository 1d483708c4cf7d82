// Verbal rewards for close calls, through the real game: the player turns the villain to
// face an officer whose gauge is far along; the praise shows, the points reach score.bin at
// the level's end and the highscore shows before the next level starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cli/sitting_fixture.h"
#include "cli/ui_support.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace uicli;
using namespace sittingfixture;

namespace {

std::string SaveBytes(std::initializer_list<int32_t> values) {
    std::string b;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
    return b;
}

bool IsOneOf(const std::string& text, std::initializer_list<const char*> texts) {
    return std::any_of(texts.begin(), texts.end(), [&](const char* t) { return text == t; });
}

}  // namespace

TEST(CloseCall, EachTierShowsItsPraiseAndItsPointsReachTheSaveAtTheLevelsEnd) {
    TempDir dir;
    auto content = gameplaytest::MakeFixtureContent(dir.Path(), {"sitting"});
    const std::vector<std::pair<std::string, std::string>> env = {
        {"GETAWAY_CONTENT_DIR", content.string()}};
    TempDir probeData;
    // A player who has steered before: the gauge runs at full speed.
    gameplaytest::KnowsHowToSteer(probeData.Path());
    auto probe = RunGetaway(probeData, {"--run-for", "10", "--trace"}, "1.5 tap 540 900\n", env);
    auto trace = Trace(probe.err);
    auto walks = TimesOf(trace, "villain walks"),
         gauge = TimesOf(trace, "gauge Sitting/Police/Sitter");
    ASSERT_EQ(walks.size(), 1u);
    ASSERT_EQ(gauge.size(), 1u);

    struct Case {
        double turnAt;  // seconds of the officer's one-second gauge when the turn starts
        int tier, points;
    };
    for (const Case& c : {Case{0.50, 1, 25}, Case{0.78, 2, 50}, Case{0.90, 3, 100}}) {
        SCOPED_TRACE("tier " + std::to_string(c.tier));
        TempDir data;
        gameplaytest::KnowsHowToSteer(data.Path());
        const double turn = gauge[0] + c.turnAt;
        Timed lines = FaceOfficer(walks[0], turn, walks[0] + 6.6);
        auto r = RunGetaway(data, {"--run-for", "18", "--trace"}, Script(lines), env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto calls = TimesOf(Trace(r.err), "event Events.Gameplay.CloseCall");
        ASSERT_EQ(calls.size(), 1u) << "one close call";
        // Heard and seen in the street too: a chime and sparkles at the same moment.
        const auto shown = Trace(r.err);
        EXPECT_EQ(TimesOf(shown, "close call reward tier " + std::to_string(c.tier)), calls);
        size_t chimes = 0;
        for (const auto& l : shown)
            if (l.what.rfind("sfx close-call ", 0) == 0 && l.t == calls[0]) ++chimes;
        EXPECT_EQ(chimes, 1u);
        auto wins = TimesOf(Trace(r.err), "event Events.Progression.Win");
        ASSERT_EQ(wins.size(), 1u) << "kept facing him, the villain walks on to the car";

        TempDir again;
        gameplaytest::KnowsHowToSteer(again.Path());
        const double w = wins[0];
        lines.push_back({walks[0] + 0.5, "dump-ui"});
        lines.push_back({calls[0] + 0.1, "dump-ui"});
        lines.push_back({calls[0] + 1.2, "dump-ui"});
        lines.push_back({w + 1.5, "click WinMenu/NextButton"});
        lines.push_back({w + 3.4, "dump-ui"});
        r = RunGetaway(again, {"--run-for", std::to_string(w + 3.5), "--trace"}, Script(lines),
                       env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto dumps = Dumps(r.out);
        ASSERT_EQ(dumps.size(), 4u) << r.out;
        // No score before the first points; then it sits in the band above the progress
        // bar, beside the level number and clear of the counters, not over the street.
        EXPECT_FALSE(dumps[0].Has("ScoreGroup/Text")) << dumps[0].Text("ScoreGroup/Text");
        dumps.erase(dumps.begin());
        // (A second after the points, when their pop is over.)
        const UiLine& shownScore = dumps[1].At("ScoreGroup/Text");
        ASSERT_TRUE(dumps[1].Has("ScoreGroup/Text"));
        EXPECT_GE(shownScore.y, dumps[1].At("ProgressBar").y) << "below the HUD band";
        for (const char* other : {"LevelNumberIndicator/Text", "ProgressBar", "Inventory/Gems",
                                  "Inventory/Keys", "InGameMenu/RestartButton"}) {
            const UiLine& o = dumps[1].At(other);
            EXPECT_FALSE(shownScore.x < o.x + o.w && o.x < shownScore.x + shownScore.w &&
                         shownScore.y < o.y + o.h && o.y < shownScore.y + shownScore.h)
                << other << " at " << o.x << "," << o.y << " " << o.w << "x" << o.h << ", score at "
                << shownScore.x << "," << shownScore.y << " " << shownScore.w << "x"
                << shownScore.h;
        }
        const std::string praise = dumps[0].Text("ScoreGroup/VerbalReward");
        if (c.tier == 1) {
            EXPECT_TRUE(IsOneOf(
                praise, {"Nice!", "Good job!", "Great!", "Good!", "Nice job!", "Nicely done!",
                         "Well done!", "Excellent!", "Cool!", "Okay!", "Neat!", "Not bad!"}))
                << praise;
        }
        if (c.tier == 2) {
            EXPECT_TRUE(IsOneOf(
                praise,
                {"Amazing!", "Wow!", "Beautiful!", "Awesome!", "Unstoppable!", "Exquisite!",
                 "What a style!", "Terrific!", "Wonderful!", "Extraordinary!", "Impressive!",
                 "Marvellous!", "Superb!", "Outstanding!", "Bravo!", "Classic!", "Epic!"}))
                << praise;
        }
        if (c.tier == 3) {
            EXPECT_TRUE(IsOneOf(
                praise, {"Incredible!", "Unbelievable!", "Fantastic!", "Godlike!", "Perfect!"}))
                << praise;
        }
        // Level 1: a multiplier of 1.
        EXPECT_EQ(dumps[0].Text("ScoreGroup/AddedScore/Score"), std::to_string(c.points));
        EXPECT_EQ(dumps[0].Text("ScoreGroup/Text"), std::to_string(c.points));
        EXPECT_FALSE(dumps[1].Has("ScoreGroup/VerbalReward")) << "gone after a second";
        // The win saves the run's score and the highscore.
        EXPECT_EQ(Bytes(again, "score.bin"), SaveBytes({0, c.points, c.points}));
        // The next level shows the highscore before it starts.
        EXPECT_EQ(dumps[2].Text("ScoreGroup/HighscoreGroup/Text"), std::to_string(c.points));
        EXPECT_TRUE(dumps[2].Has("StartMenu/TapToPlay"));
    }
}
