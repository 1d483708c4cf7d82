// Which template each level number builds: the replay order past the last template and the
// bonus levels between common ones, read from the real game's trace and analytics.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

std::vector<std::string> BuiltTemplates(const std::string& err) {
    std::vector<std::string> out;
    for (auto& l : Matching(TraceOf(err), "level Levels/*")) out.push_back(l.what.substr(13));
    return out;
}

// The level ids of the levels won, in order ("Level_0004", "Bonus_0004").
std::vector<std::string> WonLevelIds(const TempDir& data) {
    std::vector<std::string> out;
    for (auto& line : Lines(ReadText(data / "analytics.jsonl"))) {
        auto j = nlohmann::json::parse(line);
        // Only publisher lines carry text; design events carry numbers.
        if (j.value("kind", "") != "publisher") continue;
        const std::string value = j.value("value", "");
        if (value.rfind("Complete;", 0) == 0)
            out.push_back(value.substr(9, value.find(';', 9) - 9));
    }
    return out;
}

}  // namespace

TEST(Replay, BonusEveryThirdWinAndRepeatableLevelsInTheirFixedOrder) {
    // Four templates, level 1 played once only, three bonus templates, a bonus level after
    // exactly three common wins. The repeatable levels 2, 3, 4 replay as 4, 3, 2 (seed 1997).
    TempDir data;
    std::string script;
    for (int i = 0; i < 13; ++i) script += std::to_string(1.5 + 0.8 * i) + " console win\n";
    auto r = RunGetaway(
        data,
        {"--run-for", "13", "--trace", "--config", "ProgressionConfig.commonLevelCount=4",
         "--config", "ProgressionConfig.uniqueLevels=[1]", "--config",
         "ProgressionConfig.bonusLevelCount=3", "--config", "ProgressionConfig.minLevelsPerBonus=3",
         "--config", "ProgressionConfig.maxLevelsPerBonus=3"},
        script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct Row {
        const char* level;
        const char* built;
    };
    const Row table[] = {
        {"Level_0001", "Level1"}, {"Level_0002", "Level2"}, {"Level_0003", "Level3"},
        {"Bonus_0004", "Level1"},  // bonus level 1 after the third win in a row
        {"Level_0004", "Level4"}, {"Level_0005", "Level3"}, {"Level_0006", "Level2"},
        {"Bonus_0007", "Level2"},  // bonus level 2
        {"Level_0007", "Level4"}, {"Level_0008", "Level3"}, {"Level_0009", "Level2"},
        {"Bonus_0010", "Level3"},  // bonus level 3
        {"Level_0010", "Level4"},
    };
    auto built = BuiltTemplates(r.err);
    auto won = WonLevelIds(data);
    ASSERT_GE(built.size(), std::size(table)) << r.err;
    ASSERT_GE(won.size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(won[i], table[i].level) << "row " << i;
        EXPECT_EQ(built[i], table[i].built) << table[i].level;
    }
    // Only the three saved records: common level 11 next, no best progress, bonus level 4.
    EXPECT_EQ(ReadBytes(data / "Saves/progress.bin"), SaveBytes({0, 11, 0, 4}));
}

TEST(Replay, LevelsPastTheLastTemplateCycleThroughTheRepeatableOnes) {
    // The shipped game: 40 templates, 1-3 played once; 4..40 replay in the order
    // 25 34 19 21 12 20 29 7 32 40 38 28 9 33 11 16 23 35 17 6 10 8 36 14 15 30 18 22 5 13
    // 24 27 37 39 26 31 4, starting at element 41 mod 37 - 1 = 3.
    struct Row {
        int level;
        const char* built;
    };
    const Row table[] = {{40, "Level40"}, {41, "Level21"}, {42, "Level12"},
                         {77, "Level19"}, {78, "Level21"}, {1000, "Level25"}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.level);
        TempDir data;
        StartOnLevel(data.Path(), row.level);
        auto r = RunGetaway(data, {"--run-for", "1.5", "--trace"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(BuiltTemplates(r.err), std::vector<std::string>{row.built});
    }
}
