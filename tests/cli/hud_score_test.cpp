// Verbal rewards for close calls, through the real game: the player turns the villain to
// face an officer whose gauge is far along; the praise shows, the points reach score.bin at
// the level's end and the highscore shows before the next level starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cli/ui_support.h"
#include "unit/gameplay/FixtureContent.h"

using namespace uicli;

namespace {

// The fixture: the villain walks from the origin to (0, 0, 30) at 3 units a second past a
// sitting officer at (4, 0, 12).
constexpr double SPEED = 3.0;
const double OFFICER_X = 4, OFFICER_Z = 12;

std::string SaveBytes(std::initializer_list<int32_t> values) {
    std::string b;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
    return b;
}

using Timed = std::vector<std::pair<double, std::string>>;

// Script lines in time order.
std::string Script(Timed lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string s;
    for (auto& [t, action] : lines) s += At(t, action);
    return s;
}

// Finger moves that keep pointing the villain at the officer from `from` until he is out
// of range, the drag starting at the middle of the screen.
Timed FaceOfficer(double walks, double from, double until) {
    Timed lines = {{1.5, "tap 540 900"}, {from - 0.05, "touch down 540 900"}};
    for (double t = from; t < until; t += 0.2) {
        const double z = SPEED * (t - walks);
        const double dx = OFFICER_X, dz = OFFICER_Z - z, d = std::hypot(dx, dz);
        char move[64];
        std::snprintf(move, sizeof move, "touch move %.0f %.0f", 540 + dx / d * 400,
                      900 + dz / d * 400);
        lines.push_back({t, move});
    }
    lines.push_back({until, "touch up"});
    return lines;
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
        const double turn = gauge[0] + c.turnAt;
        Timed lines = FaceOfficer(walks[0], turn, walks[0] + 6.6);
        auto r = RunGetaway(data, {"--run-for", "18", "--trace"}, Script(lines), env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto calls = TimesOf(Trace(r.err), "event Events.Gameplay.CloseCall");
        ASSERT_EQ(calls.size(), 1u) << "one close call";
        auto wins = TimesOf(Trace(r.err), "event Events.Progression.Win");
        ASSERT_EQ(wins.size(), 1u) << "kept facing him, the villain walks on to the car";

        TempDir again;
        const double w = wins[0];
        lines.push_back({calls[0] + 0.1, "dump-ui"});
        lines.push_back({calls[0] + 1.2, "dump-ui"});
        lines.push_back({w + 1.5, "click WinMenu/NextButton"});
        lines.push_back({w + 3.4, "dump-ui"});
        r = RunGetaway(again, {"--run-for", std::to_string(w + 3.5), "--trace"}, Script(lines),
                       env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto dumps = Dumps(r.out);
        ASSERT_EQ(dumps.size(), 3u) << r.out;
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
