// Analytics delivery to a real analytics database: the studio's collector (tools/collector:
// clickhouse-server behind an nginx TLS proxy, both started here on loopback).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/ClickHouseCollector.h"
#include "support/GameRun.h"

using namespace testsupport;

namespace {

// Runs the real game against a local collector and compares the table with the outbox,
// analytics.jsonl. UploadArgs sets small batches and short waits so that uploads overlap play; the
// game keeps the acknowledged byte offset in analytics_upload.json, which AckedOffset reads. The
// tests disturb that path by killing the game, moving the offset back, replacing the outbox or
// stopping the collector or a replica, and then ExpectTableHolds demands each line once and in
// order. Other tests leave the game out and send requests to the public endpoint with curl, or
// query as the report's user, to check which statements are accepted.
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

// Reads 0, meaning nothing acknowledged, when the state file is missing or isn't a JSON object.
// Tests poll this while the game runs, so parsing is set not to throw on text that is incomplete.
uint64_t AckedOffset(const TempDir& data) {
    auto path = data / "analytics_upload.json";
    if (!std::filesystem::exists(path)) return 0;
    auto j = nlohmann::json::parse(ReadText(path), nullptr, false);
    return j.is_object() ? j.value("offset", uint64_t{0}) : 0;
}

// The table holds exactly these lines, once each, in this order of their offsets.
void ExpectTableHolds(const ClickHouseCollector& c, const std::vector<std::string>& lines) {
    // Both counts are needed: with five lines, one lost and another stored twice, count() would
    // still be 5 but the distinct pairs only 4.
    auto counts = Lines(c.Query("SELECT count(), uniqExact(install, offset) FROM analytics"));
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], std::to_string(lines.size()) + "\t" + std::to_string(lines.size()));
    // JSONEachRow escapes the text, so each row stays on one line for Lines and parses back to the
    // exact original. Sorting by offset alone means the table must hold lines of a single
    // installation.
    std::string stored = c.Query("SELECT line FROM analytics ORDER BY offset FORMAT JSONEachRow");
    auto rows = Lines(stored);
    ASSERT_EQ(rows.size(), lines.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(nlohmann::json::parse(rows[i])["line"], lines[i]) << i;
}

// Every line of the outbox is in the table once, with its own text, in order.
void ExpectEveryLineOnce(const ClickHouseCollector& c, const TempDir& data) {
    auto lines = Lines(ReadText(data / "analytics.jsonl"));
    // More than one batch of four lines, so that a run that wrote next to nothing can't pass.
    ASSERT_GT(lines.size(), 4u);
    ExpectTableHolds(c, lines);
}

// Arguments for a run whose uploader, once caught up, would wait a minute before it looks
// at the outbox again: what arrives sooner was sent by a flush.
std::vector<std::string> PatientUploadArgs(const ClickHouseCollector& c, const TempDir& data) {
    auto args = UploadArgs(c, data);
    // These keys are already set by UploadArgs, so the test relies on the later value of a key
    // being the one that counts.
    args.insert(args.end(), {"--config", "AnalyticsUpload.intervalSeconds=60", "--config",
                             "AnalyticsUpload.batchLines=1000"});
    return args;
}

class AnalyticsUpload : public ::testing::Test {
protected:
    // Each test gets a collector of its own and so starts with an empty table. A skip in SetUp
    // keeps gtest from running the test body, so no body sees the null pointer.
    void SetUp() override {
        if (!ClickHouseCollector::Available()) GTEST_SKIP() << "clickhouse-server or nginx missing";
        collector = std::make_unique<ClickHouseCollector>();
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
    while (std::chrono::steady_clock::now() < until && game->Running()) {
        uint64_t acked = AckedOffset(data);
        // The outbox may not exist yet in the first polls; the error code form reports that
        // instead of throwing.
        std::error_code ec;
        auto size = std::filesystem::file_size(data / "analytics.jsonl", ec);
        // The kill has to come when something is acknowledged, the outbox has some length and part
        // of it is still unacknowledged. Without the last condition there would be nothing left
        // for the next launch to deliver.
        if (acked > 0 && !ec && size >= 3000 && size > acked) {
            midway = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(midway) << game->Result().err;
    // SIGKILL can't be caught, so the game has no chance to flush as it does at a normal quit.
    game->Kill(SIGKILL);
    game->Wait(10);
    // The worst moment of a kill: the collector took batches whose offset never reached
    // the disk. The next launch must not send them again.
    auto state = nlohmann::json::parse(ReadText(data / "analytics_upload.json"));
    ASSERT_GT(state["offset"].get<uint64_t>(), 0u);
    // Only the offset changes; the other fields stay as the game wrote them. What has already
    // landed can then be learned only from the collector, which is what the query in OffsetQuery
    // asks.
    state["offset"] = 0;
    WriteText(data / "analytics_upload.json", state.dump());

    auto again = UploadArgs(*collector, data);
    for (std::string a : {"--run-for", "40"}) again.push_back(a);
    o.args = again;
    auto r = testsupport::Run(GETAWAY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectEveryLineOnce(*collector, data);
    // Offsets count bytes, so equality with the file size means that the last line was
    // acknowledged, newline included.
    EXPECT_EQ(AckedOffset(data), std::filesystem::file_size(data / "analytics.jsonl"));
}

TEST_F(AnalyticsUpload, AtAQuitTheLastLinesGoOutBeforeTheGameEnds) {
    TempDir data;
    ProcessOptions o;
    o.args = PatientUploadArgs(*collector, data);
    // The run is shorter than the uploader's 60-second wait, so the last lines depend on the flush
    // at the quit.
    o.args.insert(o.args.end(), {"--autoplay", "--run-for", "30"});
    auto r = testsupport::Run(GETAWAY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectEveryLineOnce(*collector, data);
    EXPECT_EQ(AckedOffset(data), std::filesystem::file_size(data / "analytics.jsonl"));
}

TEST_F(AnalyticsUpload, GoingToTheBackgroundSendsWhatIsWaiting) {
    TempDir data;
    WriteText(data / "script", "20 pause\n");
    ProcessOptions o;
    o.args = PatientUploadArgs(*collector, data);
    // The run length is far beyond the test's own time limit, so that the game is still going when
    // the offset is checked and a flush at the quit can't be what sent the lines.
    o.args.insert(o.args.end(),
                  {"--autoplay", "--run-for", "100000", "--script", (data / "script").string()});
    auto game = Process::Spawn(GETAWAY_BIN, o);
    // The lines written before the pause are acknowledged while the game goes on.
    auto beforePause = [&] {
        // Adds up the bytes of the lines up to t=20, each with its newline: two lines of 80 and
        // 100 characters give 81 + 101 = 182. It is worked out anew at each call because the
        // outbox grows meanwhile.
        uint64_t end = 0;
        for (const auto& line : Lines(ReadText(data / "analytics.jsonl"))) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("t", 0.0) > 20) break;
            end += line.size() + 1;
        }
        return end;
    };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    // The test for 0 comes first because an outbox still empty would make beforePause 0 as well,
    // and the wait would end at once. It also keeps the outbox from being read before anything was
    // acknowledged.
    while (std::chrono::steady_clock::now() < until && game->Running() &&
           (AckedOffset(data) == 0 || AckedOffset(data) < beforePause()))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(game->Running()) << game->Result().err;
    uint64_t acked = AckedOffset(data);
    EXPECT_GE(acked, beforePause());
    game->Kill(SIGKILL);
    game->Wait(10);
    auto lines = Lines(ReadText(data / "analytics.jsonl"));
    // Counts the lines that lie wholly within the acknowledged bytes. With lines taking 81 and 101
    // bytes and acked at 182, sent is 2; at 181 it would be 1.
    size_t sent = 0;
    for (uint64_t at = 0; sent < lines.size() && at + lines[sent].size() + 1 <= acked; ++sent)
        at += lines[sent].size() + 1;
    ASSERT_GT(sent, 4u);
    // Lines written after the flush are still waiting in the outbox, so they are cut from what the
    // table should hold.
    lines.resize(sent);
    ExpectTableHolds(*collector, lines);
}

// An outbox moved aside, emptied or rewritten between launches: its lines go out from the
// first one under a new segment, after everything the collector held, and none twice.
TEST_F(AnalyticsUpload, AReplacedOrShortenedOutboxGoesOutFromItsFirstLine) {
    // Each change gets the outbox path and the lines of the first run, and is applied while no
    // game is running.
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&, const std::vector<std::string>&)> change;
    } cases[] = {
        {"moved aside",
         [](const std::filesystem::path& f, const std::vector<std::string>&) {
             std::filesystem::rename(f, f.string() + ".old");
         }},
        {"emptied in place",
         [](const std::filesystem::path& f, const std::vector<std::string>&) {
             std::filesystem::resize_file(f, 0);
         }},
        {"rewritten in place, longer",
         [](const std::filesystem::path& f, const std::vector<std::string>& old) {
             // Opening with both in and out keeps the existing file instead of truncating it. The
             // old lines go in twice in reverse order: A B C becomes C B A C B A. The file has
             // grown, as an outbox normally does, so its size alone doesn't give the change away.
             std::ofstream out(f, std::ios::binary | std::ios::in | std::ios::out);
             for (int pass = 0; pass < 2; ++pass)
                 for (auto it = old.rbegin(); it != old.rend(); ++it) out << *it << "\n";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The three cases share the fixture's collector, so the lines of the case before have to
        // go first.
        collector->Query("TRUNCATE TABLE analytics");
        TempDir data;
        ProcessOptions o;
        o.args = UploadArgs(*collector, data);
        o.args.insert(o.args.end(), {"--run-for", "10"});
        auto r = testsupport::Run(GETAWAY_BIN, o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto first = Lines(ReadText(data / "analytics.jsonl"));
        c.change(data / "analytics.jsonl", first);
        r = testsupport::Run(GETAWAY_BIN, o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("its lines go out from the first (segment 1)"), std::string::npos)
            << r.err;
        // The table should hold the first run's lines, then the whole outbox as the second run
        // left it. In the rewritten case the old text therefore appears three times, and the rows
        // must still have distinct offsets that sort after the first run's.
        auto expected = first;
        for (auto& line : Lines(ReadText(data / "analytics.jsonl"))) expected.push_back(line);
        ExpectTableHolds(*collector, expected);
    }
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
    EXPECT_NE(r.err.find("Analytics upload: collector unreachable"), std::string::npos) << r.err;
    EXPECT_EQ(AckedOffset(data), 0u) << "nothing acknowledged, nothing skipped";

    // The second run reuses the same arguments, so the collector has to come back at the address
    // it had before. The outbox then holds the lines of both runs, and both are checked.
    collector->Start();
    r = testsupport::Run(GETAWAY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectEveryLineOnce(*collector, data);
}

}  // namespace

namespace {

// One request to the collector's public endpoint through curl: its HTTP status.
int PublicStatus(const ClickHouseCollector& c, const std::string& method, const std::string& target,
                 const std::string& bodyFile = "") {
    ProcessOptions o;
    // The response body is thrown away and only the status code reaches stdout. Without a fail
    // option curl exits with 0 on a 403 too, so -1 means that no HTTP exchange was completed.
    o.args = {"-s",       "-o",         "/dev/null", "-w",  "%{http_code}",
              "--cacert", c.CaBundle(), "-X",        method};
    // --data-binary sends the file unchanged; plain -d would strip the newlines that separate the
    // rows.
    if (!bodyFile.empty()) o.args.insert(o.args.end(), {"--data-binary", "@" + bodyFile});
    o.args.push_back(c.Url() + target);
    auto r = Run("curl", o);
    return r.exitCode == 0 ? std::stoi(r.out) : -1;
}

// The same arguments give the same bytes each time, which the repeated batch in the cluster test
// depends on. Rows take consecutive one-unit ranges: 0 to 1, 1 to 2, and so on.
std::string Rows(int count, size_t padding) {
    std::string body;
    for (int i = 0; i < count; ++i)
        body += nlohmann::json{{"install", std::string(32, 'b')},
                               {"offset", i},
                               {"end", i + 1},
                               {"line", std::string(padding, 'x')}}
                    .dump() +
                "\n";
    return body;
}

const std::string INSERT = "?query=INSERT%20INTO%20analytics%20FORMAT%20JSONEachRow";
// The install is pasted in as given, so the caller must percent-encode it. One refusal case uses
// this to close the quote and add a condition of its own.
std::string OffsetQuery(const std::string& install) {
    return "?query=SELECT%20max%28end%29%20FROM%20analytics%20WHERE%20install%20%3D%20%27" +
           install + "%27%20FORMAT%20TabSeparated";
}

TEST_F(AnalyticsUpload, ThePublicEndpointRefusesEveryStatementButTheUploadersTwo) {
    TempDir files;
    // The body field of a case names one of these files; an empty one means a request without a
    // body.
    WriteText(files / "row", Rows(1, 10));
    WriteText(files / "create", "CREATE TABLE stolen (a UInt8) ENGINE = Memory");
    struct Case {
        const char* what;
        std::string method, target, body;
        int status;
    } cases[] = {
        {"the uploader's insert", "POST", INSERT, "row", 200},
        {"the uploader's offset query", "GET", OffsetQuery(std::string(32, 'a')), "", 200},
        {"CREATE in the body", "POST", "", "create", 403},
        {"CREATE in the query string", "GET",
         "?query=CREATE%20TABLE%20stolen%20%28a%20UInt8%29%20ENGINE%20%3D%20Memory", "", 403},
        {"DROP of the table", "POST", "?query=DROP%20TABLE%20analytics", "", 403},
        {"SELECT of the table", "GET", "?query=SELECT%20%2A%20FROM%20analytics", "", 403},
        {"SELECT of another table", "GET", "?query=SELECT%20%2A%20FROM%20system.tables", "", 403},
        {"the offset query for a made-up install", "GET", OffsetQuery("%27%20OR%201%3D1%20--%20"),
         "", 403},
        {"an insert into another table", "POST",
         "?query=INSERT%20INTO%20system.numbers%20FORMAT%20JSONEachRow", "row", 403},
        {"the insert with a setting of its own", "POST", INSERT + "&readonly=0", "row", 403},
        {"the insert into another database", "POST", INSERT + "&database=system", "row", 403},
        {"the insert as GET", "GET", INSERT, "", 403},
        {"the offset query with a body appended", "POST", OffsetQuery(std::string(32, 'a')),
         "create", 403},
        {"another path", "POST", "play" + INSERT, "row", 403},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PublicStatus(*collector, c.method, c.target,
                               c.body.empty() ? "" : (files / c.body).string()),
                  c.status)
            << c.what;
    // A status alone wouldn't show a statement that ran although it was answered with 403. One
    // table and one row prove that only the accepted insert left a trace.
    EXPECT_EQ(collector->Query("SHOW TABLES FROM analytics"), "analytics\n");
    EXPECT_EQ(collector->Query("SELECT count() FROM analytics"), "1\n");
}

TEST_F(AnalyticsUpload, ABatchLargerThanTheProxysMemoryBufferLands) {
    TempDir files;
    // Well over nginx's 16 KiB in-memory body buffer: the proxy has to spill it to disk.
    WriteText(files / "rows", Rows(400, 200));
    // Each of the 400 rows has 200 characters of padding and a 32-character install, at least
    // 92,800 bytes together, which clears this floor of 65,536.
    ASSERT_GT(std::filesystem::file_size(files / "rows"), 64u * 1024);
    EXPECT_EQ(PublicStatus(*collector, "POST", INSERT, (files / "rows").string()), 200);
    EXPECT_EQ(collector->Query("SELECT count() FROM analytics"), "400\n");
}

TEST_F(AnalyticsUpload, TheReportsUserReadsAndChangesNothing) {
    // The read has to work first; otherwise a user who can't log in at all would seem to pass the
    // refusals below.
    EXPECT_EQ(collector->Client("reader", "SELECT count() FROM analytics").out, "0\n");
    for (const char* sql : {"INSERT INTO analytics (install) VALUES ('x')", "DROP TABLE analytics",
                            "CREATE TABLE t (a UInt8) ENGINE = Memory"}) {
        auto r = collector->Client("reader", sql);
        EXPECT_NE(r.exitCode, 0) << sql;
        // The word in the message tells a refusal for lack of rights from a failure such as a
        // syntax error.
        EXPECT_NE(r.err.find("readonly"), std::string::npos) << sql << ": " << r.err;
    }
    EXPECT_EQ(collector->Query("SHOW TABLES FROM analytics"), "analytics\n");
}

}  // namespace

namespace {

// Two replicas of the table (ReplicatedMergeTree, ZooKeeper), a Distributed table over them,
// nginx sending each request to a replica that answers. One replica dies in the middle of an
// upload and comes back after the game has quit: every line is in the table once.
TEST(AnalyticsCluster, EveryLineOnceAcrossAReplicaGoingDownMidUpload) {
    if (!ClickHouseCollector::Available() || !std::filesystem::exists("/usr/bin/java") ||
        !std::filesystem::exists("/usr/share/java/zookeeper.jar"))
        GTEST_SKIP() << "clickhouse-server, nginx, java or zookeeper missing";
    ClickHouseCollector cluster(2);
    TempDir data;
    ProcessOptions o;
    o.args = UploadArgs(cluster, data);
    o.args.insert(o.args.end(), {"--autoplay", "--run-for", "60"});
    auto game = Process::Spawn(GETAWAY_BIN, o);
    // Gives up after 60 seconds or when the game ends. The condition is evaluated once more on
    // return, so one that came true just as the game ended still counts.
    auto waitFor = [&](auto done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until && game->Running() && !done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return AckedOffset(data) > 0; })) << game->Result().err;
    cluster.KillReplica(0);
    // Read after the kill, so that progress made with both replicas up isn't credited to the one
    // left. The next wait asks for more than 2000 further bytes.
    uint64_t atKill = AckedOffset(data);
    // The other replica takes the uploads on.
    EXPECT_TRUE(waitFor([&] { return AckedOffset(data) > atKill + 2000; }))
        << "uploads stopped with one replica down\n"
        << game->Result().err;
    ASSERT_TRUE(game->Wait(120)) << "the game did not end";
    ASSERT_EQ(game->Result().exitCode, 0) << game->Result().err;
    // Started only after the game has quit, so the returning replica can't get the missed lines
    // from the uploader and has to fetch them from the other one.
    cluster.Start();  // the replica comes back and fetches what it missed
    auto lines = Lines(ReadText(data / "analytics.jsonl"));
    auto expected = std::to_string(lines.size()) + "\n";
    // Replication runs in the background, so both local tables are polled for up to 600 times 100
    // ms. The checks after it then name the replica that fell short.
    for (int i = 0;
         i < 600 && (cluster.Query("SELECT count() FROM analytics_replica", 0) != expected ||
                     cluster.Query("SELECT count() FROM analytics_replica", 1) != expected);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int replica : {0, 1})
        EXPECT_EQ(cluster.Query("SELECT count() FROM analytics_replica", replica), expected)
            << "replica " << replica;
    ExpectTableHolds(cluster, lines);  // through the Distributed table

    // What a retry whose first try landed relies on: the same batch again, on either
    // replica, is one block (nginx takes turns, so two go to one replica, one to the other).
    TempDir files;
    // This has to follow the check of the whole table, because these three rows aren't in the
    // outbox.
    WriteText(files / "batch", Rows(3, 10));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PublicStatus(cluster, "POST", INSERT, (files / "batch").string()), 200);
    // Three posts of the same three rows must add 3, not 9.
    auto withBatch = std::to_string(lines.size() + 3) + "\n";
    for (int i = 0;
         i < 100 && cluster.Query("SELECT count() FROM analytics_replica", 1) != withBatch; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int replica : {0, 1})
        EXPECT_EQ(cluster.Query("SELECT count() FROM analytics_replica", replica), withBatch)
            << "replica " << replica;
}

}  // namespace
