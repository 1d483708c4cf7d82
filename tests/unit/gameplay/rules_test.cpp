// The gameplay and progression rules that are plain arithmetic: turning, facing, the score
// multiplier, level ids, the schedule's configuration and the checker's report lines.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "engine/content/Content.h"
#include "framework/progression/ProgressionConfig.h"
#include "framework/progression/ScoreManager.h"
#include "game/AnalyticsExtensions.h"
#include "game/VillainController.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/LevelChecker.h"

using engine::Vec2;
using engine::Vec3;

TEST(Turning, ShortestRotationTakesTheShorterWayAndThePositiveOneAtAHalfTurn) {
    struct Case {
        float from, to, turn;
    };
    // The expected turn lies above -180 and goes up to 180. From 180 to 0 the plain difference is
    // -180 and must come out as 180; from 100 to -100 it is -200, and adding 360 gives 160. Angles
    // a full turn apart, such as -30 and 330, count as equal.
    const Case cases[] = {
        {0, 90, 90},   {90, 0, -90},     {350, 10, 20},    {10, 350, -20}, {-90, 90, 180},
        {0, 180, 180}, {180, 0, 180},    {0, 360, 0},      {360, 0, 0},    {-30, 330, 0},
        {45, 45, 0},   {-170, 170, -20}, {100, -100, 160},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VillainController::CalculateShortestRotation(c.from, c.to), c.turn, 1e-4)
            << c.from << " -> " << c.to;
}

TEST(Turning, EachStepTurnsAShareOfWhatIsLeftAcrossTheHalfTurnLine) {
    struct Case {
        float current, target, share, yaw;
    };
    // The result is compared as a plain number, so the yaw has to be brought back into the
    // half-turn range as well: 270 with a full share of the 90 left makes 360, which must read as
    // 0. From 350 to 10, a fifth of 20 degrees added to -10 gives -6.
    const Case cases[] = {
        {0, 90, 0.2f, 18},       // a fifth of the way
        {350, 10, 0.2f, -6},     // 350 is -10; the way round through 0 is the short one
        {170, -170, 0.5f, 180},  // across 180, not back through 0
        {90, 90, 0.2f, 90},     {270, 0, 1.0f, 0},
    };
    for (const Case& c : cases) {
        Vec3 e = VillainController::CalculateCurrentRotation(c.current, c.target, c.share);
        EXPECT_EQ(e.x, 0);
        EXPECT_EQ(e.z, 0);
        EXPECT_NEAR(e.y, c.yaw, 1e-4) << c.current << " -> " << c.target;
    }
}

TEST(Turning, ScreenDirectionsGiveTheirYaw) {
    EXPECT_NEAR(VillainController::TargetYaw({0, 1}), 0, 1e-5);
    EXPECT_NEAR(VillainController::TargetYaw({1, 0}), 90, 1e-5);
    EXPECT_NEAR(VillainController::TargetYaw({-1, 0}), -90, 1e-5);
    // Straight down the screen is 180 or -180, the same heading, so just the size of the angle is
    // checked.
    EXPECT_NEAR(std::fabs(VillainController::TargetYaw({0, -1})), 180, 1e-5);
    // No drag yet: straight up the screen.
    EXPECT_EQ(VillainController::TargetYaw({0, 0}), 0);
}

TEST(Facing, WithinThirtyDegreesOfTheOfficerCounts) {
    // The officer looks at the villain, so facing him is looking back along his gaze.
    auto officerLookingAt = [](float degreesOffVillainsView) {
        const float a = degreesOffVillainsView * engine::DEG2RAD;
        // At 0 degrees this is (0, 0, -1), the exact opposite of the villain's forward. At 180 it
        // equals his forward, so the officer is looking at his back.
        return Vec3{-std::sin(a), 0, -std::cos(a)};
    };
    const Vec3 forward{0, 0, 1};
    EXPECT_TRUE(VillainController::IsFacingPolice(forward, officerLookingAt(0)));
    EXPECT_TRUE(VillainController::IsFacingPolice(forward, officerLookingAt(29)));
    EXPECT_TRUE(VillainController::IsFacingPolice(forward, officerLookingAt(-29)));
    // 29 and 31 bracket the limit on both sides; what happens at exactly 30 is left open here.
    EXPECT_FALSE(VillainController::IsFacingPolice(forward, officerLookingAt(31)));
    EXPECT_FALSE(VillainController::IsFacingPolice(forward, officerLookingAt(-31)));
    EXPECT_FALSE(VillainController::IsFacingPolice(forward, officerLookingAt(180)));
}

TEST(Score, MultiplierGrowsWithTheLevelNumber) {
    struct Case {
        int level, multiplier;
    };
    // The steps get longer as levels rise. Level 60 gives 30: ten for levels 1 to 10, ten for the
    // multiples of 2 from 11 to 30, and ten for the multiples of 3 from 31 to 60. Zero and
    // negative levels give 0.
    const Case cases[] = {{1, 1},    {10, 10},  {11, 10},    {12, 11},    {30, 20}, {60, 30},
                          {100, 40}, {200, 60}, {1000, 140}, {1010, 141}, {0, 0},   {-5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ScoreManager::CalculateScoreMultiplier(c.level), c.multiplier) << c.level;
    // No upper limit, and no wrap-around near the end of the number range.
    EXPECT_EQ(ScoreManager::CalculateScoreMultiplier(INT_MAX), 140 + (INT_MAX / 10 - 100));
}

TEST(Score, RangeCountsMultiplesOfTheInterval) {
    // The arguments are the level, the first and last level of the range, and the interval. A
    // level below the range adds nothing.
    EXPECT_EQ(ScoreManager::GetAddedScoreMultiplierForRange(5, 6, 10, 1), 0);
    // The multiples of 2 from 11 up to level 14 are 12 and 14, hence 2.
    EXPECT_EQ(ScoreManager::GetAddedScoreMultiplierForRange(14, 11, 30, 2), 2);
    // A level past the range counts the range's own multiples and no more: 33, 36 and so on to 60,
    // which is 10.
    EXPECT_EQ(ScoreManager::GetAddedScoreMultiplierForRange(99, 31, 60, 3), 10);
    // An interval of 0 must give 0 rather than divide by it.
    EXPECT_EQ(ScoreManager::GetAddedScoreMultiplierForRange(50, 1, 100, 0), 0);
}

TEST(LevelIds, FourDigitsThenTheCap) {
    EXPECT_EQ(AnalyticsExtensions::GetLevelId("Level", 7), "Level_0007");
    EXPECT_EQ(AnalyticsExtensions::GetLevelId("Bonus", 12), "Bonus_0012");
    EXPECT_EQ(AnalyticsExtensions::GetLevelId("Challenge", 31), "Challenge_0031");
    EXPECT_EQ(AnalyticsExtensions::GetLevelId("Level", 9999), "Level_9999");
    // The plus sign keeps the capped id apart from that of the real level 9999.
    EXPECT_EQ(AnalyticsExtensions::GetLevelId("Level", 10000), "Level_9999+");
}

TEST(ProgressionConfigAsset, RefusesASchedulesThatCannotWork) {
    struct Case {
        const char* json;
        const char* field;  // empty: accepted
    };
    // Unique levels are numbered from 1, so with two common levels both 0 and 3 are refused.
    // Listing both of the two is refused too, while one out of four is accepted. The first row
    // also shows that the bonus spacing may be left out.
    const Case cases[] = {
        {R"({"commonLevelCount": 4, "uniqueLevels": [1], "bonusLevelCount": 2})", ""},
        {R"({"commonLevelCount": 0})", "commonLevelCount"},
        {R"({"commonLevelCount": 2, "uniqueLevels": [1, 2]})", "uniqueLevels"},
        {R"({"commonLevelCount": 2, "uniqueLevels": [3]})", "uniqueLevels"},
        {R"({"commonLevelCount": 2, "uniqueLevels": [0]})", "uniqueLevels"},
        {R"({"commonLevelCount": 2, "bonusLevelCount": -1})", "bonusLevelCount"},
        {R"({"commonLevelCount": 2, "minLevelsPerBonus": 4, "maxLevelsPerBonus": 3})",
         "maxLevelsPerBonus"},
        {R"({"commonLevelCount": "many"})", "commonLevelCount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        engine::Json j = engine::Json::parse(c.json);
        engine::FieldReader r(j, "ProgressionConfig.json", "ProgressionConfig", nullptr);
        ProgressionConfig config;
        if (*c.field == '\0') {
            EXPECT_NO_THROW(config.Read(r));
            continue;
        }
        try {
            // Reaching the line after this call means the bad schedule was accepted. The catch
            // takes ContentError alone, so an exception of another type fails the test as well.
            config.Read(r);
            ADD_FAILURE() << "accepted";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(e.Field(), c.field);
        }
    }
}

TEST(BuiltInPlayer, DragsAsFarAsTheScreenAllowsInTheWantedDirection) {
    const Vec2 screen{1080, 1920};
    struct Case {
        Vec2 start;
        Vec3 direction;
    };
    const Case cases[] = {{{540, 960}, {1, 0, 0}},
                          {{540, 960}, {0, 0, 1}},
                          {{540, 960}, {-1, 0, -1}},
                          {{10, 10}, {1, 0, 2}},
                          {{540, 960}, {0.3f, 5, -0.2f}}};
    for (const Case& c : cases) {
        Vec2 p = AutoPlayer::DragPoint(c.start, c.direction, screen);
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, screen.x);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, screen.y);
        // World x is screen right, world z screen up; height plays no part.
        const Vec2 d = p - c.start;
        // Comparing angles checks the direction whatever the length of the drag. No case points
        // straight left, where atan2 jumps between pi and -pi and equal directions could look a
        // full turn apart.
        EXPECT_NEAR(std::atan2(d.y, d.x), std::atan2(c.direction.z, c.direction.x), 1e-4);
        // From the middle of the screen the nearest side is 540 away, so 400 leaves some room at
        // the edge but rejects a short drag.
        EXPECT_GT(d.Length(), 400);
    }
}

TEST(LevelCheckReport, ReadsTheChildsLineAndNothingElse) {
    level_check::Row row;
    ASSERT_TRUE(level_check::ParseReport(
        "level-check template=12 result=won time=16.33 closest-follower=3.05 fullest-gauge=0.40 "
        "gems=4 closest-call=0.125 curve=hard",
        row));
    EXPECT_NEAR(row.closestCall, 0.125, 1e-9);
    EXPECT_EQ(row.curve, "hard");
    EXPECT_EQ(row.templateNumber, 12);
    EXPECT_EQ(row.result, "won");
    // A tolerance of 1e-9 needs double precision: 16.33 rounded to a float is already off by more
    // than that.
    EXPECT_NEAR(row.seconds, 16.33, 1e-9);
    EXPECT_NEAR(row.closestFollower, 3.05, 1e-9);
    EXPECT_NEAR(row.fullestGauge, 0.40, 1e-9);
    EXPECT_EQ(row.gems, 4);
    // These lack a template number, have one that is not a number, start with the wrong word, or
    // leave the result empty. Each must be refused as a whole.
    for (const char* bad :
         {"", "level-check", "level-check result=won", "level-check template=x result=won",
          "something else template=1", "level-check template=1 result="}) {
        level_check::Row untouched;
        EXPECT_FALSE(level_check::ParseReport(bad, untouched)) << bad;
    }
}

TEST(LevelCurve, NamesWhatKeepsTheFiguresOffTheCurve) {
    // Figures that follow the curve: for the typical player a gentle start, then a hard level
    // every 9 with two relief levels after it and a ramp between; the first-time player wins
    // the first five every time and the next five in 1.5 attempts.
    using Figures = std::vector<level_check::Figures>;
    auto typical = [](int count, std::vector<int> hard) {
        Figures out;
        for (int n = 1; n <= count; ++n) {
            level_check::Figures f;
            f.templateNumber = n;
            f.played = 12;
            // Attempts are plays divided by wins, so 12, 10, 7 and 6 wins out of 12 mean 1.00,
            // 1.20, 1.71 and 2.00 attempts. Levels 1 to 10 then average 1.12, just inside their
            // band of 1.10 to 1.50.
            f.won = n <= 4 ? 12 : n <= 10 ? 10 : n <= 25 ? 7 : 6;
            // Hard and relief levels override the band's wins: 3 wins make 4.00 attempts and 12
            // make 1.00. The other levels keep the default mark, which the last case in the table
            // below relies on being "normal".
            for (int h : hard) {
                if (n == h) {
                    f.curve = "hard";
                    f.won = 3;
                } else if (n > h && n <= h + 2) {
                    f.curve = "relief";
                    f.won = 12;
                }
            }
            out.push_back(f);
        }
        return out;
    };
    auto firstTime = [](int count) {
        Figures out;
        for (int n = 1; n <= count; ++n) {
            level_check::Figures f;
            f.templateNumber = n;
            f.played = 12;
            // From Level11 on this is 2.40 attempts, above the 2.00 allowed to Level8, yet the
            // unchanged figures must give no problem: the first-time limits do not reach that far.
            f.won = n <= 5 ? 12 : n <= 10 ? 8 : 5;
            out.push_back(f);
        }
        return out;
    };
    const std::vector<int> HARD = {11, 20, 29, 38};
    EXPECT_EQ(level_check::CurveProblems(typical(40, HARD), firstTime(40)),
              std::vector<std::string>{});
    // A set that ends at Level10 needs no hard level, and the bands it does not reach must not be
    // reported.
    EXPECT_EQ(level_check::CurveProblems(typical(10, {}), firstTime(10)),
              std::vector<std::string>{});

    struct Case {
        const char* name;
        // The lists are indexed from 0 while levels count from 1, so f[3] is Level4 and t[19] is
        // Level20.
        std::function<void(Figures& typical, Figures& firstTime)> change;
        std::vector<std::string> problems;
    };
    // Each change is chosen to break one rule while the band means stay in range, unless the mean
    // is the point. With 9 wins in 12, Level4 takes 1.33 attempts, over 1.20. A level with no win
    // has no finite number of attempts, so it spoils the mean of its band too and gives two
    // problems.
    const Case cases[] = {
        {"a first level stops a first-time player",
         [](auto&, auto& f) { f[3].won = 9; },
         {"first-time Level4: 1.33 attempts, more than 1.20"}},
        {"a later early level stops him",
         [](auto&, auto& f) { f[7].won = 5; },
         {"first-time Level8: 2.40 attempts, more than 2.00"}},
        {"a flat start",
         [](auto& t, auto&) {
             for (int i = 0; i < 10; ++i) t[i].won = 12;
         },
         {"levels 1-10: a mean of 1.00 attempts, outside 1.10-1.50"}},
        {"a peak in the first levels",
         [](auto& t, auto&) { t[8].won = 4; },
         {"Level9: 3.00 attempts, a peak in the first 10"}},
        {"a cliff",
         [](auto& t, auto&) { t[19].won = 2; },
         {"Level20: 6.00 attempts, more than 5.00"}},
        {"a level nobody wins",
         [](auto& t, auto&) { t[14].won = 0; },
         {"Level15: no win in 12, more than 5.00",
          "levels 11-25: a mean of no win attempts, outside 1.40-2.20"}},
        {"a hard level too easy",
         [](auto& t, auto&) { t[19].won = 5; },
         {"Level20 is marked hard: 2.40 attempts, fewer than 3.00"}},
        {"a peak not marked",
         [](auto& t, auto&) { t[24].won = 4; },
         {"Level25: 3.00 attempts but not marked hard"}},
        {"a relief level too hard",
         [](auto& t, auto&) { t[11].won = 7; },
         {"Level12 is marked relief: 1.71 attempts, more than 1.50"}},
        {"a relief level unmarked",
         [](auto& t, auto&) { t[12].curve = "normal"; },
         {"Level13 follows a hard level but is marked normal"}},
        {"relief after no hard level",
         [](auto& t, auto&) {
             t[24].curve = "relief";
             // Twelve wins keep the level within the relief limit of 1.50 attempts, so its mark is
             // the sole complaint.
             t[24].won = 12;
         },
         {"Level25 is marked relief but follows no hard level"}},
        {"a mark in the first levels",
         [](auto& t, auto&) { t[2].curve = "relief"; },
         {"Level3 is marked relief in the first 10"}},
        {"no ramp in the last band",
         [](auto& t, auto&) {
             // Hard and relief levels are left alone, so two levels at 4.00 and thirteen at 1.00
             // give 21 / 15 = 1.40.
             for (int i = 25; i < 40; ++i)
                 if (t[i].curve == "normal") t[i].won = 12;
         },
         {"levels 26-40: a mean of 1.40 attempts, outside 1.70-2.80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = typical(40, HARD);
        auto f = firstTime(40);
        c.change(t, f);
        // The whole list is compared, so an extra problem or a different order fails as well.
        EXPECT_EQ(level_check::CurveProblems(t, f), c.problems);
    }
    // Spacing: too close, too far apart, and a long stretch at the end without one.
    auto spaced = [&](std::vector<int> hard, int count = 40) {
        return level_check::CurveProblems(typical(count, hard), firstTime(count));
    };
    // The relief marks move along with the hard levels, so spacing is the one rule broken. Seven
    // levels apart is too close.
    EXPECT_EQ(spaced({11, 18, 27, 36}),
              std::vector<std::string>{"Level18 is hard only 7 levels after Level11"});
    // The step of 8 from Level31 to Level39 is accepted, while the ten levels between 11 and 22
    // are too long a stretch.
    EXPECT_EQ(spaced({11, 22, 31, 39}),
              std::vector<std::string>{"no hard level from Level12 to Level21"});
    EXPECT_EQ(spaced({11, 20, 29}),
              std::vector<std::string>{"no hard level from Level30 to Level40"});
    // With no hard level at all, the stretch is counted from Level11, the first level after the
    // opening ten.
    EXPECT_EQ(spaced({}, 21), std::vector<std::string>{"no hard level from Level11 to Level21"});
}
