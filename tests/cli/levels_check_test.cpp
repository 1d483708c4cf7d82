// `getaway --check-levels` over the shipped templates and over test levels it must reject.
#include <gtest/gtest.h>

#include <regex>

#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

struct CheckRow {
    std::string level, result, stillResult, won, attempts, curve;
};

std::vector<CheckRow> Rows(const std::string& out) {
    std::vector<CheckRow> rows;
    static const std::regex re(
        R"(^(Level[0-9]+)\s+(\S+)\s.*\s(\S+)\s+(\S+)\s+(\S+)\s+(?:-|\S+ s)\s+(\S+)$)");
    for (auto& line : Lines(out)) {
        std::smatch m;
        if (std::regex_match(line, m, re)) rows.push_back({m[1], m[2], m[3], m[4], m[5], m[6]});
    }
    return rows;
}

}  // namespace

TEST(LevelCheck, EveryShippedTemplateIsWonByTheBuiltInPlayerLostWithoutSteeringAndOnTheCurve) {
    // Three tries of the player model per template keep the run short; the figures of the
    // default twelve follow the curve too (docs/images/curve.png).
    TempDir dir;
    const auto chart = dir.Path() / "curve.png";
    ProcessOptions o;
    o.args = {"--check-levels", "--seeds", "3", "--curve-chart", chart.string()};
    o.timeoutSeconds = 240;
    auto r = testsupport::Run(GETAWAY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 40u) << r.out;
    std::vector<int> hard;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].level);
        EXPECT_EQ(rows[i].level, "Level" + std::to_string(i + 1));
        EXPECT_EQ(rows[i].result, "won");
        // The first three teach turning and may be won without it.
        EXPECT_EQ(rows[i].stillResult, i < 3 ? "tutorial" : "failed");
        if (rows[i].curve == "hard") {
            hard.push_back(static_cast<int>(i) + 1);
            EXPECT_EQ(rows[i].won, "1/3");
        }
    }
    // The marks come from the templates: a hard level every 9 after the first 10.
    EXPECT_EQ(hard, (std::vector<int>{11, 20, 29, 38}));
    EXPECT_NE(r.out.find("0 of 40 templates fail the check"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the curve holds: reaction 0.30 s, aim noise 12.0 degrees, 3 seeds"),
              std::string::npos)
        << r.out;
    // The chart is a PNG.
    const std::string png = ReadText(chart);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(LevelCheck, RejectsALevelNobodyCanWinAndOneWonWithoutSteering) {
    TempDir dir;
    // Level 1: nothing to face on the way; level 2: a follower strikes at the first step.
    auto content = MakeFixtureContent(dir.Path(), {"walk", "followers_2_40"});
    ProcessOptions o;
    o.args = {"--check-levels", "--seeds", "2"};
    o.env = {{"GETAWAY_CONTENT_DIR", content.string()}};
    o.timeoutSeconds = 120;
    auto r = testsupport::Run(GETAWAY_BIN, o);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[0].result, "won");
    EXPECT_EQ(rows[0].stillResult, "won");
    EXPECT_EQ(rows[1].result, "failed");
    EXPECT_NE(r.out.find("2 of 2 templates fail the check"), std::string::npos) << r.out;
}

TEST(LevelCheck, ShippedTemplatesAreWhatTheirGeneratorWrites) {
    // The templates are written by tools/make_levels.py; an edit to one side only shows here.
    ProcessOptions o;
    o.args = {(ShippedContent().parent_path() / "tools/make_levels.py").string(), "--check"};
    auto r = testsupport::Run("/usr/bin/python3", o);
    ASSERT_TRUE(r.started) << r.startError;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(LevelCheck, ThePlayerModelPlaysTheSameWayForTheSameSeedAndWorseThanTheBuiltInPlayer) {
    // One try of the hard level 20 as the checker runs it: its level-check line.
    auto play = [](float reaction, float noise, int seed) {
        TempDir data;
        StartOnLevel(data.Path(), 20);
        auto r = RunGetaway(
            data, {"--autoplay", "--run-for", "120", "--config", "AutoPlayer.levels=1", "--config",
                   "AutoPlayer.report=true", "--config", "AutoPlayer.leave=false", "--config",
                   "AutoPlayer.reactionTime=" + std::to_string(reaction), "--config",
                   "AutoPlayer.aimNoise=" + std::to_string(noise), "--config",
                   "AutoPlayer.seed=" + std::to_string(seed)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        for (auto& line : Lines(r.out))
            if (line.rfind("level-check ", 0) == 0) return line;
        ADD_FAILURE() << r.out;
        return std::string();
    };
    bool modelLost = false;
    for (int seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        const std::string line = play(0.3f, 12, seed);
        EXPECT_EQ(play(0.3f, 12, seed), line);
        EXPECT_NE(line.find("curve=hard"), std::string::npos) << line;
        if (line.find("result=failed") != std::string::npos) modelLost = true;
    }
    EXPECT_TRUE(modelLost);
    EXPECT_NE(play(0, 0, 1).find("result=won"), std::string::npos);
}
