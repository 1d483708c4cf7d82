// The player's place, gems and score as the real game writes them to its data folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;

TEST(Saves, FirstLaunchBuildsLevelOneAndWritesTheThreeFiles) {
    TempDir data;
    auto r = RunGetaway(data, {"--run-for", "3", "--trace"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto trace = TraceOf(r.err);
    ASSERT_EQ(Matching(trace, "level *").size(), 1u) << r.err;
    EXPECT_EQ(Matching(trace, "level *")[0].what, "level Levels/Level1");
    EXPECT_EQ(Matching(trace, "state READY_TO_PLAY").size(), 1u);
    // Version 0, then: common level 1, best progress 0, bonus level 1.
    EXPECT_EQ(ReadBytes(data / "Saves/progress.bin"), SaveBytes({0, 1, 0, 1}));
    // Version 0, then: no gems.
    EXPECT_EQ(ReadBytes(data / "Saves/gems.bin"), SaveBytes({0, 0}));
    // Version 0, then: score 0, highscore 0.
    EXPECT_EQ(ReadBytes(data / "Saves/score.bin"), SaveBytes({0, 0, 0}));
}

TEST(Saves, GemsPickedUpReachTheFileAtTheEndOfTheLevel) {
    // Two gems lie on the test level's path, at 2 and 4 seconds of walking.
    TempDir dir;
    auto content = MakeFixtureContent(dir.Path(), {"walk"});
    const std::vector<std::pair<std::string, std::string>> env = {
        {"GETAWAY_CONTENT_DIR", content.string()}};
    TempDir data;
    // Stopped after the first gem: it was counted but is not saved yet.
    auto r = RunGetaway(data, {"--run-for", "7.5", "--trace"}, "1.5 tap 540 960\n", env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto trace = TraceOf(r.err);
    ASSERT_EQ(Matching(trace, "event Events.Progression.AddGems").size(), 1u) << r.err;
    EXPECT_EQ(ReadBytes(data / "Saves/gems.bin"), SaveBytes({0, 0}));
    // Played to the end: both gems are in the file.
    r = RunGetaway(data, {"--run-for", "16", "--trace"}, "1.5 tap 540 960\n", env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    trace = TraceOf(r.err);
    ASSERT_EQ(Matching(trace, "event Events.Progression.Win").size(), 1u) << r.err;
    EXPECT_EQ(Matching(trace, "event Events.Progression.AddGems").size(), 2u);
    EXPECT_EQ(ReadBytes(data / "Saves/gems.bin"), SaveBytes({0, 2}));
}

TEST(Saves, WinningLevelOneLeadsToLevelTwoAfterARestartAndKeepsTheOldFileAsBackup) {
    TempDir data;
    auto r = RunGetaway(data, {"--run-for", "3"}, "1.5 console win\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(data / "Saves/progress.bin"), SaveBytes({0, 2, 0, 1}));
    EXPECT_EQ(ReadBytes(data / "Saves/progress.bin1"), SaveBytes({0, 1, 0, 1}));
    r = RunGetaway(data, {"--run-for", "2", "--trace"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto levels = Matching(TraceOf(r.err), "level *");
    ASSERT_EQ(levels.size(), 1u) << r.err;
    EXPECT_EQ(levels[0].what, "level Levels/Level2");
}

TEST(Saves, LevelStartAndWinAreReportedWithTheLevelId) {
    TempDir data;
    auto r = RunGetaway(data, {"--run-for", "3"}, "1.5 tap 540 960\n2 console win\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> publisher;
    for (auto& line : Lines(ReadText(data / "analytics.jsonl"))) {
        auto j = nlohmann::json::parse(line);
        if (j.value("kind", "") == "publisher" && j.value("name", "") == "ga_progression")
            publisher.push_back(j.value("value", ""));
    }
    EXPECT_EQ(publisher,
              (std::vector<std::string>{"Start;Level_0001;", "Complete;Level_0001;;-1"}));
}
