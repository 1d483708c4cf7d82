// `getaway --check-levels` over the shipped templates and over test levels it must reject.
#include <gtest/gtest.h>

#include <regex>

#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

struct CheckRow {
    std::string level, result, stillResult;
};

std::vector<CheckRow> Rows(const std::string& out) {
    std::vector<CheckRow> rows;
    static const std::regex re(R"(^(Level[0-9]+)\s+(\S+)\s.*\s(\S+)$)");
    for (auto& line : Lines(out)) {
        std::smatch m;
        if (std::regex_match(line, m, re)) rows.push_back({m[1], m[2], m[3]});
    }
    return rows;
}

}  // namespace

TEST(LevelCheck, EveryShippedTemplateIsWonByTheBuiltInPlayerAndLostWithoutSteering) {
    ProcessOptions o;
    o.args = {"--check-levels"};
    o.timeoutSeconds = 120;
    auto r = testsupport::Run(GETAWAY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 24u) << r.out;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].level);
        EXPECT_EQ(rows[i].level, "Level" + std::to_string(i + 1));
        EXPECT_EQ(rows[i].result, "won");
        // The first three teach turning and may be won without it.
        EXPECT_EQ(rows[i].stillResult, i < 3 ? "tutorial" : "failed");
    }
    EXPECT_NE(r.out.find("0 of 24 templates fail the check"), std::string::npos) << r.out;
}

TEST(LevelCheck, RejectsALevelNobodyCanWinAndOneWonWithoutSteering) {
    TempDir dir;
    // Level 1: nothing to face on the way; level 2: a follower strikes at the first step.
    auto content = MakeFixtureContent(dir.Path(), {"walk", "followers_2_40"});
    ProcessOptions o;
    o.args = {"--check-levels"};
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
