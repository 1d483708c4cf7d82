// Analytics delivery to a real analytics database (clickhouse-server behind an nginx TLS
// proxy, both started here on loopback).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/ClickHouseCollector.h"
#include "support/GameRun.h"

using namespace testsupport;

namespace {

// MergeTree sorts by the ORDER BY key but does not make it unique, so a line sent twice can show
// up as two rows for ExpectEveryLineOnce to count.
const char* SCHEMA =
    "CREATE TABLE analytics (install String, offset UInt64, end UInt64, kind String, "
    "event String, status String, value Float64, t Float64, line String) "
    "ENGINE = MergeTree ORDER BY (install, offset)";

// Batches of four lines and waits of 0.2 seconds make even a short run send several batches, so a
// kill can fall between two of them.
std::vector<std::string> UploadArgs(const ClickHouseCollector& c, const TempDir& data) {
    return {"--headless",
            "--data-dir",
            data.Path().string(),
            "--config",
            "AnalyticsUpload.url=" + c.Url(),
            "--config",
            "AnalyticsUpload.batchLines=4",
            "--config",
            "AnalyticsUpload.intervalSeconds=0.2",
            "--config",
            "AnalyticsUpload.retrySeconds=0.2",
            "--config",
            "Network.caBundle=" + c.CaBundle()};
}

// How many bytes of analytics.jsonl the game has recorded as delivered; 0 when the state file is
// missing, is not a JSON object or has no offset.
uint64_t AckedOffset(const TempDir& data) {
    auto path = data / "analytics_upload.json";
    if (!std::filesystem::exists(path)) return 0;
    // With exceptions off, a file caught half written parses to a discarded value, which is no
    // object and reads as 0, so a polling caller just tries again.
    auto j = nlohmann::json::parse(ReadText(path), nullptr, false);
    return j.is_object() ? j.value("offset", uint64_t{0}) : 0;
}

// Every line of the outbox is in the table once, with its own text, in order.
void ExpectEveryLineOnce(const ClickHouseCollector& c, const TempDir& data) {
    auto lines = Lines(ReadText(data / "analytics.jsonl"));
    // More than four lines means more than one batch was needed.
    ASSERT_GT(lines.size(), 4u);
    // A repeated line raises count() but not uniqExact, and a lost one lowers both, so both must
    // equal the number of lines in the outbox.
    auto counts = Lines(c.Query("SELECT count(), uniqExact(install, offset) FROM analytics"));
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], std::to_string(lines.size()) + "\t" + std::to_string(lines.size()));
    // JSONEachRow escapes quotes and newlines inside the stored text, so each row stays on one
    // line. Sorting by offset alone matches the file's order because the table holds a single
    // installation's lines.
    std::string stored = c.Query("SELECT line FROM analytics ORDER BY offset FORMAT JSONEachRow");
    auto rows = Lines(stored);
    ASSERT_EQ(rows.size(), lines.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(nlohmann::json::parse(rows[i])["line"], lines[i]) << i;
}

// Each test gets its own collector with an empty table, so the row counts see only that test's
// lines. A skip or a failed assertion in SetUp keeps the test body from running, so the body never
// meets a null collector.
class AnalyticsUpload : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ClickHouseCollector::Available()) GTEST_SKIP() << "clickhouse-server or nginx missing";
        collector = std::make_unique<ClickHouseCollector>();
        ASSERT_EQ(collector->Query(SCHEMA), "");
    }
    std::unique_ptr<ClickHouseCollector> collector;
};

TEST_F(AnalyticsUpload, EveryLineArrivesOnceAfterAKillMidUpload) {
    TempDir data;
    auto args = UploadArgs(*collector, data);
    for (std::string a : {"--autoplay", "--run-for", "600"}) args.push_back(a);
    ProcessOptions o;
    o.args = args;
    auto game = Process::Spawn(GETAWAY_BIN, o);
    // Killed a few levels in, with some batches acknowledged and more lines waiting.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool midway = false;
    // Ends when the upload is midway, the game exits or 90 seconds pass; only the first sets
    // midway. file_size reports an error while the outbox does not exist yet, so its result counts
    // only when ec is clear.
    while (std::chrono::steady_clock::now() < until && game->Running()) {
        uint64_t acked = AckedOffset(data);
        std::error_code ec;
        auto size = std::filesystem::file_size(data / "analytics.jsonl", ec);
        if (acked > 0 && !ec && size >= 3000 && size > acked) {
            midway = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(midway) << game->Result().err;
    game->Kill(SIGKILL);
    // The process must be gone before its state file is read and rewritten below.
    game->Wait(10);
    // The worst moment of a kill: the collector took batches whose offset never reached
    // the disk. The next launch must not send them again.
    auto state = nlohmann::json::parse(ReadText(data / "analytics_upload.json"));
    ASSERT_GT(state["offset"].get<uint64_t>(), 0u);
    // Only the offset is rewound; the other fields of the state are written back as they were.
    state["offset"] = 0;
    WriteText(data / "analytics_upload.json", state.dump());

    auto again = UploadArgs(*collector, data);
    for (std::string a : {"--run-for", "40"}) again.push_back(a);
    o.args = again;
    auto r = testsupport::Run(GETAWAY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectEveryLineOnce(*collector, data);
    // The offset has reached the end of the outbox, so the lines added by the second launch are
    // acknowledged as well.
    EXPECT_EQ(AckedOffset(data), std::filesystem::file_size(data / "analytics.jsonl"));
}

TEST_F(AnalyticsUpload, LinesWaitWhileTheCollectorIsDownAndGoOutWhenItIsBack) {
    TempDir data;
    collector->Stop();
    auto args = UploadArgs(*collector, data);
    for (std::string a : {"--run-for", "20"}) args.push_back(a);
    ProcessOptions o;
    o.args = args;
    auto r = testsupport::Run(GETAWAY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The 502 is an HTTP answer, so the proxy still responds while the database behind it is down;
    // the game must log it and still exit normally.
    EXPECT_NE(r.err.find("Analytics upload: collector answered HTTP 502"), std::string::npos)
        << r.err;
    EXPECT_EQ(AckedOffset(data), 0u) << "nothing acknowledged, nothing skipped";

    collector->Start();
    // The same options reuse the data directory, so this run has the first run's waiting lines to
    // deliver as well as its own.
    r = testsupport::Run(GETAWAY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectEveryLineOnce(*collector, data);
}

}  // namespace
