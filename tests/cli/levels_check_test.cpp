// `getaway --check-levels` over the shipped templates and over test levels it must reject.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

struct CheckRow {
    std::string level, result, stillResult, typicalWon, typicalAttempts, firstTimeWon,
        firstTimeAttempts, curve;
};

std::vector<CheckRow> Rows(const std::string& out) {
    std::vector<CheckRow> rows;
    // ... never steering, typical won and attempts, first-time won and attempts, the closest
    // call, the curve mark.
    static const std::regex re(
        R"(^(Level[0-9]+)\s+(\S+)\s.*\s(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(?:-|\S+ s)\s+(\S+)$)");
    for (auto& line : Lines(out)) {
        std::smatch m;
        if (std::regex_match(line, m, re))
            rows.push_back({m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]});
    }
    return rows;
}

// The curve's twelve tries per model take minutes: its own CTest entry, with a longer
// timeout, asks for them.
bool CheckCurve() {
    const char* v = std::getenv("GETAWAY_CHECK_CURVE");
    return v && std::string(v) == "1";
}

}  // namespace

TEST(LevelCheck, EveryShippedTemplateIsWonByTheBuiltInPlayerLostWithoutSteeringAndOnTheCurve) {
    // With the curve: twelve tries of each player model per template, as the curve's goals
    // are set, and the chart drawn from the figures written (docs/images/curve.png). Without
    // it: the templates alone.
    const bool curve = CheckCurve();
    TempDir dir;
    const auto data = dir.Path() / "curve.json";
    ProcessOptions o;
    o.args = {"--check-levels", "--curve-data", data.string()};
    if (!curve) o.args = {"--check-levels", "--curve", "no"};
    o.timeoutSeconds = curve ? 1150 : 280;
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
        if (rows[i].curve == "hard") hard.push_back(static_cast<int>(i) + 1);
    }
    // The marks come from the templates: a hard level every 9 after the first 10.
    EXPECT_EQ(hard, (std::vector<int>{11, 20, 29, 38}));
    EXPECT_NE(r.out.find("0 of 40 templates fail the check"), std::string::npos) << r.out;
    if (!curve) return;
    EXPECT_NE(r.out.find("the curve holds: 12 seeds; typical player: reaction 0.30 s, aim noise "
                         "12.0 degrees first-time player: reaction 0.45 s, aim noise 18.0 "
                         "degrees, one officer at a time"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(rows[10].typicalWon, "3/12");
    // The figures for the chart: both models, every template.
    const auto figures = nlohmann::json::parse(ReadText(data));
    ASSERT_EQ(figures["models"].size(), 2u);
    EXPECT_EQ(figures["models"][1]["name"], "first-time");
    EXPECT_EQ(figures["models"][0]["levels"].size(), 40u);
    EXPECT_EQ(figures["models"][0]["levels"][10]["won"], 3);
    // Drawn with real text: the SVG keeps its words as text.
    const auto svg = dir.Path() / "curve.svg";
    ProcessOptions chart;
    chart.args = {(ShippedContent().parent_path() / "tools/curve_chart.py").string(), data.string(),
                  svg.string()};
    auto drawn = testsupport::Run("/usr/bin/python3", chart);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const std::string text = ReadText(svg);
    for (const char* words : {"Difficulty curve", "Attempts (1 / win rate)", "Level",
                              "typical player", "first-time player", "marked hard"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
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

TEST(LevelCheck, TheFirstTimePlayerLosesACrossfireTheTypicalPlayerWins) {
    // Two officers start aiming at once from either side: minding one at a time and slow to
    // turn to the other, the first-time player is shot; the typical player is not.
    TempDir dir;
    auto content = MakeFixtureContent(dir.Path(), {"two_gauges"});
    auto play = [&](bool firstTime, int seed) {
        TempDir data;
        KnowsHowToSteer(data.Path());
        std::vector<std::string> args = {"--autoplay",
                                         "--run-for",
                                         "60",
                                         "--config",
                                         "AutoPlayer.levels=1",
                                         "--config",
                                         "AutoPlayer.report=true",
                                         "--config",
                                         "AutoPlayer.leave=false",
                                         "--config",
                                         "AutoPlayer.seed=" + std::to_string(seed)};
        // The two player models of the level checker.
        const std::vector<std::string> model =
            firstTime
                ? std::vector<std::string>{"AutoPlayer.reactionTime=0.45", "AutoPlayer.aimNoise=18",
                                           "AutoPlayer.oneAtATime=true",
                                           "AutoPlayer.switchTime=0.25"}
                : std::vector<std::string>{"AutoPlayer.reactionTime=0.3", "AutoPlayer.aimNoise=12"};
        for (const std::string& c : model) {
            args.push_back("--config");
            args.push_back(c);
        }
        auto r = RunGetaway(data, args, "", {{"GETAWAY_CONTENT_DIR", content.string()}});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    for (int seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        EXPECT_NE(play(false, seed).find("result=won"), std::string::npos);
        EXPECT_NE(play(true, seed).find("result=failed"), std::string::npos);
    }
}
