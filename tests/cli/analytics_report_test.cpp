// tools/analytics_report over analytics.jsonl files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GameRun.h"
#include "support/Process.h"

using namespace testsupport;

namespace {

// Turns a page into plain text that rows can be searched in. Every '>' leaves a space, so
// neighbouring cells stay apart: "<td>3</td><td>1</td>" first becomes " 3  1 ", and the second
// loop squeezes that to " 3 1 ". Newlines are dropped without leaving a space, so words parted
// only by a newline run together.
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
    for (char c : out)
        if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' ') && c != '\n') squeezed += c;
    return squeezed;
}

// The first installation has 8 readable lines and one that is not JSON, the second has 8, hence 16
// events and 1 skipped line. Level_0001 is started twice in the first and once in the second: 3
// starts, 1 win, 33 %, and an average of (40 + 100 + 10) / 3 = 50.
TEST(AnalyticsReport, CountsTheFunnelTheProgressTheSplitAndTheDaysOfEveryInstallation) {
    TempDir dir;
    // 2026-01-05 10:00 and 2026-01-06 10:00 UTC.
    WriteText(dir / "a.jsonl",
              R"({"kind":"init","ts":1767607200}
{"kind":"design","id":"ABTest:00_speed:02_fast","value":1}
{"kind":"progression","status":"Start","id":"Level_0001"}
{"kind":"progression","status":"Fail","id":"Level_0001","progress":40}
{"kind":"progression","status":"Start","id":"Level_0001"}
{"kind":"progression","status":"Complete","id":"Level_0001"}
not json
{"kind":"init","ts":1767693600}
{"kind":"progression","status":"Start","id":"Level_0002"}
)");
    WriteText(dir / "b.jsonl",
              R"({"kind":"init","ts":1767607300}
{"kind":"design","id":"ABTest:00_speed:01_slow","value":1}
{"kind":"progression","status":"Start","id":"Level_0001"}
{"kind":"progression","status":"Fail","id":"Level_0001","progress":10}
{"kind":"progression","status":"Start","id":"Level_0010"}
{"kind":"progression","status":"Fail","id":"Level_0010"}
{"kind":"progression","status":"Start","id":"Level_0010"}
{"kind":"progression","status":"Complete","id":"Level_0010"}
)");
    ProcessOptions o;
    o.args = {std::string(GETAWAY_CONTENT) + "/../tools/analytics_report", "--out",
              (dir / "report").string(), (dir / "a.jsonl").string(), (dir / "b.jsonl").string()};
    auto r = testsupport::Run("python3", o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string page = Strip(ReadText(dir / "report/report.html"));
    for (const char* expected : {
             "2 installations, 16 events, 1 unreadable lines skipped",
             // Average progress: a win counts 100, a fail its own progress (40, 10).
             "Level_0001 3 1 2 33 % 50.0 %",
             "Level_0002 1 0 0 - -",
             // A fail recorded without its progress stays out of the average.
             "Level_0010 2 1 1 50 % 100.0 %",  // in play order, after Level_0002
             "00_speed 01_slow 1 50.0 %",
             "00_speed 02_fast 1 50.0 %",
             "2026-01-05 2",
             "2026-01-06 1",
         })
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
    EXPECT_LT(page.find("Level_0002"), page.find("Level_0010"));
    // The whole file is compared, so an extra row or column fails too. Rows end in CRLF, and a
    // level with no finished attempt has an empty average here where the page shows "-".
    EXPECT_EQ(ReadText(dir / "report/funnel.csv"),
              "level,starts,wins,fails,average_progress\r\n"
              "Level_0001,3,1,2,50.0\r\n"
              "Level_0002,1,0,0,\r\n"
              "Level_0010,2,1,1,100.0\r\n");
    for (const char* png : {"funnel.png", "progress.png", "ab_split.png", "sessions.png"}) {
        std::string bytes = ReadText(dir / "report" / png);
        // A PNG opens with an 8-byte signature and a 25-byte IHDR chunk, so more than 33 bytes
        // means something follows the header. The check also keeps the substr calls below within
        // the string.
        ASSERT_GT(bytes.size(), 33u) << png;
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << png;
        // The chunk's 4-byte length sits at offset 8, which puts its type at 12.
        EXPECT_EQ(bytes.substr(12, 4), "IHDR") << png;
    }
}

TEST(AnalyticsReport, RefusesAPlainHttpCollector) {
    TempDir dir;
    ProcessOptions o;
    o.args = {std::string(GETAWAY_CONTENT) + "/../tools/analytics_report", "--out",
              (dir / "report").string(), "--clickhouse", "http://127.0.0.1:1/"};
    auto r = testsupport::Run("python3", o);
    EXPECT_NE(r.exitCode, 0);
    // A failed connection would also give a nonzero exit code; only the message shows that the URL
    // itself was refused.
    EXPECT_NE(r.err.find("must be an https:// URL"), std::string::npos) << r.err;
}

}  // namespace
