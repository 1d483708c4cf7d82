// tools/analytics_report over analytics.jsonl files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GameRun.h"
#include "support/Process.h"

using namespace testsupport;

namespace {

// Runs the report tool as a child process on small handwritten event logs and compares what it
// writes: the HTML page as plain text, the funnel CSV byte for byte, the charts by size and
// signature. Strip turns each tag into one space and folds runs of spaces, so the cells 5, 1 and 1
// of a table row read "5 1 1" and can be searched as a phrase. The expected numbers are counted by
// hand from the two inputs, so a changed input line means recounting the page rows and the CSV
// together. A second test checks that the tool refuses a collector address without TLS.
std::string Strip(std::string html) {
    std::string out;
    bool tag = false;
    for (char c : html) {
        if (c == '<') tag = true;
        if (!tag) out += c;
        if (c == '>') {
            tag = false;
            out += ' ';
        }
    }
    std::string squeezed;
    // Newlines are dropped without leaving a space. Cells on separate lines still stay apart,
    // because the tags around the newline have each left a space.
    for (char c : out)
        if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' ') && c != '\n') squeezed += c;
    return squeezed;
}

// The path goes up from the content directory, so content and tools must keep the same parent.
std::string Tool() {
    return std::string(GETAWAY_CONTENT) + "/../tools/analytics_report";
}

// Each input file counts as one installation. The 29 events are 16 readable lines of a.jsonl and
// 13 of b.jsonl; "not json" is the one line skipped.
TEST(AnalyticsReport, CountsTheFunnelInPlayOrderTheSessionsAndTheOutcomesOfEachVariant) {
    TempDir dir;
    // 2026-01-05 10:00 and 2026-01-06 10:00 (the local wall clock as epoch seconds).
    WriteText(dir / "a.jsonl",
              R"({"kind":"init","ts":1767607200}
{"kind":"design","id":"Session:Hour:10","ts":1767607200}
{"kind":"design","id":"ABTest:00_speed:02_fast","value":1,"ts":1767607200}
{"kind":"progression","status":"Start","id":"Level_0001","ts":1767607200}
{"kind":"progression","status":"Fail","id":"Level_0001","progress":40,"ts":1767607200}
{"kind":"progression","status":"Start","id":"Level_0001","ts":1767607200}
{"kind":"progression","status":"Complete","id":"Level_0001","ts":1767607200}
{"kind":"progression","status":"Start","id":"Challenge_0002","ts":1767607200}
{"kind":"progression","status":"Start","id":"Bonus_0001","ts":1767607200}
{"kind":"progression","status":"Complete","id":"Bonus_0001","ts":1767607200}
{"kind":"design","id":"Monetization:InterstitialAd:Start","ts":1767607200}
{"kind":"design","id":"Monetization:RewardedAd:SkipLevel:Start","ts":1767607200}
{"kind":"design","id":"Monetization:RewardedAd:SkipLevel:Request","ts":1767607200}
not json
{"kind":"init","ts":1767693600}
{"kind":"design","id":"Session:Hour:10","ts":1767693600}
{"kind":"progression","status":"Start","id":"Level_0002","ts":1767693600}
)");
    // The second init has no Session:Hour event after it, which is why two launches make one
    // session here. The lines without ts still count in the funnel.
    WriteText(dir / "b.jsonl",
              R"({"kind":"init","ts":1767607300}
{"kind":"design","id":"Session:Hour:10","ts":1767607300}
{"kind":"init","ts":1767607400}
{"kind":"design","id":"ABTest:00_speed:01_slow","value":1}
{"kind":"progression","status":"Start","id":"Level_0001"}
{"kind":"progression","status":"Fail","id":"Level_0001","progress":10}
{"kind":"progression","status":"Start","id":"Level_0010"}
{"kind":"progression","status":"Fail","id":"Level_0010"}
{"kind":"progression","status":"Start","id":"Level_0010"}
{"kind":"progression","status":"Complete","id":"Level_0010"}
{"kind":"progression","status":"Start","id":"Level_0010"}
{"kind":"progression","status":"Start","id":"Level_0010"}
{"kind":"progression","status":"Start","id":"Level_0010"}
)");
    ProcessOptions o;
    o.args = {"--out", (dir / "report").string(), (dir / "a.jsonl").string(),
              (dir / "b.jsonl").string()};
    auto r = testsupport::Run(Tool(), o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string page = Strip(ReadText(dir / "report/report.html"));
    // Level_0001 averages (40 + 100 + 10) / 3 = 50. For 02_fast, two wins over two sessions give
    // 1.00, and one interstitial Start plus one rewarded Start give 2.00 ads, with the Request
    // line left out.
    for (const char* expected : {
             "2 installations, 29 events, 1 unreadable lines skipped",
             // starts, wins, fails, unfinished, wins / starts, average progress (a win counts
             // 100, a fail its own progress: 40, 10).
             "Level_0001 3 1 2 0 33 % 50.0 %",
             "Bonus_0001 1 1 0 0 100 % 100.0 %",
             "Level_0002 1 0 0 1 0 % -",
             "Challenge_0002 1 0 0 1 0 % -",
             // Five starts, one win, one fail recorded without its progress (out of the
             // average), three unfinished: 20 %, not the 50 % of wins / (wins + fails).
             "Level_0010 5 1 1 3 20 % 100.0 %",
             // Sessions from the game's session events (b launched twice, one session).
             "2026-01-05 2 2",
             "2026-01-06 1 1",
             // Per variant: installations, share, day-1 return, levels reached, wins per
             // session, ads seen (interstitials shown and rewarded ads started).
             "01_slow 1 50 % 0 % (0–79 %) 10.00 (10.00–10.00) 1.00 (1.00–1.00) 0.00",
             "02_fast 1 50 % 100 % (21–100 %) 2.00 (2.00–2.00) 1.00 (1.00–1.00) 2.00",
         })
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
    // Play order: a bonus level after the common level it follows, a challenge after both.
    const char* order[] = {"Level_0001 3", "Bonus_0001 1", "Level_0002 1", "Challenge_0002 1",
                           "Level_0010 5"};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(page.find(order[i - 1]), page.find(order[i])) << order[i];
    // Compared whole, so column order, rounding and CRLF line ends are all fixed. An average shown
    // as "-" on the page is an empty last field here.
    EXPECT_EQ(ReadText(dir / "report/funnel.csv"),
              "level,starts,wins,fails,unfinished,win_rate,average_progress\r\n"
              "Level_0001,3,1,2,0,0.333,50.0\r\n"
              "Bonus_0001,1,1,0,0,1.000,100.0\r\n"
              "Level_0002,1,0,0,1,0.000,\r\n"
              "Challenge_0002,1,0,0,1,0.000,\r\n"
              "Level_0010,5,1,1,3,0.200,100.0\r\n");
    for (const char* png : {"funnel.png", "progress.png", "sessions.png", "ab_1.png"}) {
        std::string bytes = ReadText(dir / "report" / png);
        ASSERT_GT(bytes.size(), 1000u) << png;
        // The PNG signature contains both CR LF and a lone LF, so a file written with newline
        // translation would fail too.
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << png;
    }
}

TEST(AnalyticsReport, RefusesAPlainHttpCollector) {
    TempDir dir;
    ProcessOptions o;
    o.args = {"--out", (dir / "report").string(), "--clickhouse", "http://127.0.0.1:1/"};
    auto r = testsupport::Run(Tool(), o);
    EXPECT_NE(r.exitCode, 0);
    // The message is checked as well as the exit code, because a failed connection to this
    // loopback port would also end in an error.
    EXPECT_NE(r.err.find("must be an https:// URL"), std::string::npos) << r.err;
}

}  // namespace
