// The level and gem console commands, including arguments they must refuse.
#include <gtest/gtest.h>

#include <limits>

#include "support/GameRun.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;

TEST(LevelCommands, ArgumentsOutOfRangeAreRefusedAndNothingRestarts) {
    struct Case {
        const char* line;
        const char* error;
        // Extra arguments for the run. "bonus 2" needs them: with the bonus level count set to 0,
        // even a positive number has nothing to load.
        std::vector<std::string> config;
    };
    const Case cases[] = {
        {"level 0", "[error] There is no level 0; levels are numbered from 1", {}},
        {"level -7", "[error] There is no level -7; levels are numbered from 1", {}},
        {"bonus 0", "[error] There is no bonus level 0; bonus levels are numbered from 1", {}},
        {"bonus 2",
         "[error] There are no bonus levels to load",
         {"--config", "ProgressionConfig.bonusLevelCount=0"}},
        {"challenge 15",
         "[error] There is no challenge 15; challenges are numbered from 0 to 14",
         {}},
        {"challenge -1",
         "[error] There is no challenge -1; challenges are numbered from 0 to 14",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir data;
        std::vector<std::string> args = {"--run-for", "3", "--trace"};
        args.insert(args.end(), c.config.begin(), c.config.end());
        auto r = RunGetaway(data, args, std::string("1.5 console ") + c.line + "\n");
        // A refused command is reported on standard error while the game plays on and still exits
        // with 0.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_TRUE(Matching(TraceOf(r.err), "event Events.Core.End").empty());
        // The second number is the level reached, still 1 as on a new save.
        EXPECT_EQ(ReadBytes(data / "Saves/progress.bin"), SaveBytes({0, 1, 0, 1}));
    }
}

TEST(LevelCommands, HugeLevelNumbersMapOntoATemplateAtOnce) {
    TempDir data;
    auto r = RunGetaway(data, {"--run-for", "3", "--trace"},
                        "1.5 console level 2147483647\n2.2 console win\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto levels = Matching(TraceOf(r.err), "level Levels/Level*");
    // Three loads: the level at the start, the one the command asks for, and the one after the
    // win. Index 1 below is therefore the command's.
    ASSERT_EQ(levels.size(), 3u) << r.err;
    // (2147483647 - 1) mod 21 picks one of the 21 repeatable levels 4..24.
    const int n = std::stoi(levels[1].what.substr(std::string("level Levels/Level").size()));
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 24);
    // Winning it does not wrap the level number around.
    EXPECT_EQ(ReadBytes(data / "Saves/progress.bin"),
              SaveBytes({0, std::numeric_limits<int32_t>::max(), 0, 1}));
}

// Each case starts from an empty data folder, runs its lines in order and compares the total saved
// at the end.
TEST(GemCommands, CountsStayWithinRangeAndSpendingNeverGoesBelowZero) {
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
    struct Case {
        std::vector<std::string> lines;
        int32_t gems;
    };
    // The expected totals take a negative amount to add or spend by its size: 30 with "spendgems
    // -5" leaves 25. The size of -2147483648 is one more than an int32_t holds, so adding it stops
    // at the maximum and spending it from there stops at 0. A negative "setgems" gives 0.
    const Case cases[] = {
        {{"addgems 0"}, 0},
        {{"addgems -2147483648"}, MAX},
        {{"addgems -2147483648", "addgems 5"}, MAX},
        {{"addgems -2147483648", "spendgems -2147483648"}, 0},
        {{"setgems 30", "setgems -5"}, 0},
        {{"setgems 30", "spendgems -5"}, 25},
        {{"setgems 30", "spendgems 40"}, 0},
        {{"setgems 12", "setgems 12"}, 12},
    };
    for (const Case& c : cases) {
        std::string script;
        double t = 1.5;
        for (auto& line : c.lines) {
            script += std::to_string(t) + " console " + line + "\n";
            // Commands run 0.2 s apart so that they keep their order; two lines run at 1.5 and
            // 1.7, and the game stops at 2.2.
            t += 0.2;
        }
        SCOPED_TRACE(script);
        TempDir data;
        auto r = RunGetaway(data, {"--run-for", std::to_string(t + 0.3), "--trace"}, script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadBytes(data / "Saves/gems.bin"), SaveBytes({0, c.gems}));
        // The total is 0 with or without this command, so the trace is what shows that adding
        // nothing raises no gem event.
        if (c.lines.size() == 1 && c.lines[0] == "addgems 0") {
            EXPECT_TRUE(Matching(TraceOf(r.err), "event Events.Progression.*Gem*").empty());
        }
    }
}

// Two presses of G make 2000 and Shift+G takes 1000 back. If Shift were ignored the total would be
// 3000, and if the spend did nothing, 2000.
TEST(GemCommands, TheGKeyAddsAThousandAndShiftGSpendsThem) {
    TempDir data;
    auto r = RunGetaway(data, {"--run-for", "2.5"}, "1.5 key G\n1.7 key G\n2.0 key shift+G\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(data / "Saves/gems.bin"), SaveBytes({0, 1000}));
}
