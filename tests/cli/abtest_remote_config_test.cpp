// A/B assignment and remote configuration, through the real game and a local HTTPS server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/ui_support.h"
#include "support/GameRun.h"
#include "support/HttpsServer.h"

using namespace testsupport;
using uicli::TimesOf;
using uicli::Trace;

namespace {

// The variant ids return in the event names as two digits: id 1 of "slow" is the 01 in
// "ABTest:00_speed:01_slow".
const char* SPEED =
    R"({"key":"speed","values":[{"variant":"slow","probability":1,"id":1},{"variant":"fast","probability":3,"id":2}]})";
// Stands out by its id 21. The test that uses it expects neither an event nor a dimension from it.
const char* BROKEN =
    R"({"key":"broken","values":[{"variant":"a","probability":1,"id":1},{"variant":"b","probability":1,"id":21}]})";
// Index 0 makes "red" the variant for players who take no part, which the old-save test looks for
// in the rewritten file.
const char* COLOR =
    R"({"key":"color","values":[{"variant":"red","probability":1,"id":4},{"variant":"blue","probability":1,"id":7}],"defaultIndexForNonParticipants":0})";

// A run that logged nothing leaves no file; that reads as an empty list, so tests can expect "no
// events" without a special case.
std::vector<nlohmann::json> Analytics(const TempDir& data) {
    std::vector<nlohmann::json> out;
    if (!std::filesystem::exists(data / "analytics.jsonl")) return out;
    for (auto& l : Lines(ReadText(data / "analytics.jsonl")))
        out.push_back(nlohmann::json::parse(l));
    return out;
}

// Keeps the design events whose id begins with "ABTest:"; rfind from position 0 can match only at
// the start.
std::vector<std::string> AbEvents(const std::vector<nlohmann::json>& lines) {
    std::vector<std::string> out;
    for (auto& j : lines)
        if (j["kind"] == "design" && j["id"].get<std::string>().rfind("ABTest:", 0) == 0)
            out.push_back(j["id"]);
    return out;
}

// Writes each dimension as index=value, such as "1=Group_0...", so that one comparison covers
// both.
std::vector<std::string> Dimensions(const std::vector<nlohmann::json>& lines) {
    std::vector<std::string> out;
    for (auto& j : lines)
        if (j["kind"] == "dimension")
            out.push_back(std::to_string(j["index"].get<int>()) + "=" +
                          j["value"].get<std::string>());
    return out;
}

// One byte holds the size, followed by the characters: "speed" becomes 05 and five letters. It
// suits only short strings like those used here.
std::string Str(const std::string& s) {
    return std::string(1, static_cast<char>(s.size())) + s;
}
// Four bytes, lowest first: Int(1) is 01 00 00 00.
std::string Int(int32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
}

// Starts the game twice on the same directory with the same arguments. The first start must report
// and tag, the second must tag again without reporting, and the save must stay the same byte for
// byte.
TEST(AbTestAssignment, AFirstStartIsTaggedAndReportedOnceAndKeptAfter) {
    TempDir data;
    std::vector<std::string> args = {"--run-for", "3",
                                     "--seed",    "7",
                                     "--config",  std::string("AbTestConfig.test1=") + SPEED,
                                     "--config",  std::string("AbTestConfig.test2=") + BROKEN,
                                     "--config",  std::string("AbTestConfig.test3=") + COLOR};
    auto r = RunGetaway(data, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto first = Analytics(data);
    auto events = AbEvents(first);
    // ASSERT rather than EXPECT, because the lines below index into the list. Either variant is
    // accepted there, so the test does not depend on which one the seed draws.
    ASSERT_EQ(events.size(), 2u) << "tests 0 and 2; test 1 is invalid";
    EXPECT_TRUE(events[0] == "ABTest:00_speed:01_slow" || events[0] == "ABTest:00_speed:02_fast")
        << events[0];
    EXPECT_TRUE(events[1] == "ABTest:02_color:04_red" || events[1] == "ABTest:02_color:07_blue")
        << events[1];
    auto dims = Dimensions(first);
    ASSERT_EQ(dims.size(), 2u);
    // The nine characters compared are the index, "=" and "Group_0"; the rest of the value is left
    // open. The index is the test's position plus one, so position 2 gives 3, and the invalid test
    // leaves a gap at 2.
    EXPECT_EQ(dims[0].substr(0, 9), "1=Group_0");
    EXPECT_EQ(dims[1].substr(0, 9), "3=Group_0");
    std::string saved = ReadText(data / "Saves/test.bin");

    r = RunGetaway(data, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto all = Analytics(data);
    // The second run appends to the same log, so its own lines are those after the count taken
    // from the first.
    std::vector<nlohmann::json> second(all.begin() + static_cast<long>(first.size()), all.end());
    EXPECT_TRUE(AbEvents(second).empty()) << "reported once per installation";
    EXPECT_EQ(Dimensions(second), dims) << "first-start players keep their tag";
    EXPECT_EQ(ReadText(data / "Saves/test.bin"), saved) << "the assignment never changes";
}

// A save from before the tests were configured makes this an existing player: new tests are stored
// with their default variant, and nothing is sent to analytics.
TEST(AbTestAssignment, AnOldSaveIsReadAndNewTestsAreAppendedWithoutTagOrEvent) {
    TempDir data;
    std::filesystem::create_directories(data / "Saves");
    // Version 0: a leading string, then entries without the newUser flag.
    WriteText(data / "Saves/test.bin",
              Int(0) + Str("legacy") + Int(1) + Str("speed") + Str("fast"));
    // The configuration lists color before speed, the reverse of the saved order, so the final
    // comparison also shows that the file keeps its old entry first.
    auto r =
        RunGetaway(data, {"--run-for", "3", "--config", std::string("AbTestConfig.test1=") + COLOR,
                          "--config", std::string("AbTestConfig.test2=") + SPEED});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = Analytics(data);
    EXPECT_TRUE(AbEvents(lines).empty());
    EXPECT_TRUE(Dimensions(lines).empty());
    // Rewritten as version 1, the old entry first, the new test's default variant after it.
    EXPECT_EQ(ReadText(data / "Saves/test.bin"), Int(1) + Int(2) + Str("speed") + Str("fast") +
                                                     std::string(1, '\0') + Str("color") +
                                                     Str("red") + std::string(1, '\0'));
}

// Leaves test2 unset between the two, so the message has to name the tests that clash, not just
// neighbours.
TEST(AbTestAssignment, TestsSharingAKeyAreRefusedAtLoad) {
    TempDir data;
    auto r =
        RunGetaway(data, {"--run-for", "1", "--config", std::string("AbTestConfig.test1=") + SPEED,
                          "--config", std::string("AbTestConfig.test3=") + SPEED});
    EXPECT_NE(r.exitCode, 0);
    // The two streams are joined, so the checks hold whichever one carries the error.
    std::string all = r.out + r.err;
    EXPECT_NE(all.find("content/Config/AbTestConfig.json"), std::string::npos) << all;
    EXPECT_NE(all.find("test1, test3"), std::string::npos) << all;
    EXPECT_NE(all.find("the tests share the key \"speed\""), std::string::npos) << all;
}

// ---- remote configuration

struct RemoteRun {
    ProcessResult r;
    std::vector<uicli::TraceLine> trace;
    // Exactly one trace line counts as the switch having fired; none, or a repeat, gives false.
    bool Quit() const { return TimesOf(trace, "ad kill switch").size() == 1; }
};

// Points the game at the given address and gives it the test server's certificate bundle, without
// which the HTTPS connection could not be verified. With killSwitch false the scripted ad provider
// takes over, so a run that receives "unlimited" can go on to its end.
RemoteRun RunWithRemote(const TempDir& data, const HttpsTestServer& server, const std::string& url,
                        std::vector<std::string> extra = {}, bool killSwitch = true) {
    std::vector<std::string> args = {"--run-for",
                                     "8",
                                     "--trace",
                                     "--config",
                                     "RemoteConfig.url=" + url,
                                     "--config",
                                     "Network.caBundle=" + server.CaBundle()};
    if (!killSwitch) {
        // The scripted provider without the switch: the game keeps running on "unlimited".
        WriteText(data / "ads.txt", "policy kill-switch false\n");
        // The loop ends on a bare "--config"; the script's path pushed next is its value, so the
        // two must stay together.
        for (std::string a : {"--config", "AdConfig.provider=scripted", "--config"})
            args.push_back(a);
        args.push_back("AdConfig.script=" + (data / "ads.txt").string());
    }
    for (auto& a : extra) args.push_back(a);
    RemoteRun run;
    run.r = RunGetaway(data, args);
    run.trace = Trace(run.r.err);
    return run;
}

// Every RemoteConfigReceived comes after the loading queue is done.
// Notices during boot merge into one event, so a fetch answered before the queue is done
// gives one event where a later answer gives two: `most` allows for that.
void ExpectAfterLoading(const RemoteRun& run, size_t expected, size_t most = 0) {
    // With `most` left at 0 the count must equal `expected`; with 1 and 2, one or two events pass.
    auto loaded = TimesOf(run.trace, "loading done");
    auto received = TimesOf(run.trace, "event Events.Analytics.RemoteConfigReceived");
    ASSERT_FALSE(loaded.empty()) << run.r.err;
    EXPECT_GE(received.size(), expected) << run.r.err;
    EXPECT_LE(received.size(), std::max(expected, most)) << run.r.err;
    for (double t : received) EXPECT_GE(t, loaded.front());
    // Times alone do not settle it, since two lines may carry the same time and the check above
    // lets equal times pass. Walking the trace in order shows which came first.
    size_t seenLoaded = 0;
    for (auto& l : run.trace) {
        if (l.what == "loading done") ++seenLoaded;
        if (l.what == "event Events.Analytics.RemoteConfigReceived") {
            EXPECT_GT(seenLoaded, 0u) << "raised during boot";
        }
    }
}

// Three launches share one data directory: the first fetches "0", the second finds that cached and
// fetches "unlimited", and the third has only the cache. An interval of 0 lets each launch fetch
// again at once.
TEST(RemoteConfig, AChangedAdMaxReachesTheGameAndIsCachedForTheNextLaunch) {
    HttpsTestServer server;
    TempDir data;
    WriteText(server.Root() / "remote.json", R"({"ad_max": "0"})");
    const std::string url = server.Url("/remote.json");
    auto run =
        RunWithRemote(data, server, url, {"--config", "RemoteConfig.minFetchIntervalSeconds=0"});
    EXPECT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_FALSE(run.Quit());
    ExpectAfterLoading(run, 1);  // shipped and fetched values are the same: one notice
    ASSERT_TRUE(std::filesystem::exists(data / "remote_config.json"));

    WriteText(server.Root() / "remote.json", R"({"ad_max": "unlimited"})");
    run = RunWithRemote(data, server, url, {"--config", "RemoteConfig.minFetchIntervalSeconds=0"});
    EXPECT_EQ(run.r.exitCode, 0) << run.r.err;
    // Under the default provider "unlimited" sets off the kill switch, so its trace line shows
    // that the fetched value reached the ads code.
    EXPECT_TRUE(run.Quit()) << run.r.err;
    ExpectAfterLoading(run, 1, 2);  // the cached "0", then the fetched "unlimited"
    auto requests = server.Requests();
    // The next line reads the second request, so the count has to be certain first. That request
    // belongs to the second launch, which already holds the tag from the first answer.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1]["headers"].contains("if-none-match")) << "the entity tag is sent";

    // The server is gone: the cached value still applies, at the first scene start.
    run = RunWithRemote(data, server, "https://127.0.0.1:1/remote.json",
                        {"--config", "RemoteConfig.minFetchIntervalSeconds=0"});
    // The address names port 1 on this machine, not the test server, so the "unlimited" that fires
    // the switch can only come from the cache.
    EXPECT_TRUE(run.Quit()) << run.r.err;
    ExpectAfterLoading(run, 1);
}

// Four launches make two requests. The second and fourth fall within the interval; the third is
// late enough to ask, and the server answers that nothing has changed.
TEST(RemoteConfig, TheMinimumIntervalAndTheEntityTagSpareFetches) {
    HttpsTestServer server;
    TempDir data;
    WriteText(server.Root() / "remote.json", R"({"ad_max": "0", "other": 1})");
    const std::string url = server.Url("/remote.json");
    RunWithRemote(data, server, url);
    RunWithRemote(data, server, url);  // the same local time: within the hour
    EXPECT_EQ(server.Requests().size(), 1u);
    auto later = RunWithRemote(data, server, url, {"--clock", "2026-01-05T12:00:00"});
    EXPECT_EQ(later.r.exitCode, 0) << later.r.err;
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // An unchanged answer carries no document, so "other" can still be found here only if the
    // earlier values were kept.
    auto cache = nlohmann::json::parse(ReadText(data / "remote_config.json"));
    EXPECT_EQ(cache["values"]["other"], 1) << "a 304 keeps the document";
    // Half an hour after the previous launch: no request may follow, which holds only if the
    // unchanged answer also renewed the time of the last fetch.
    RunWithRemote(data, server, url, {"--clock", "2026-01-05T12:30:00"});
    EXPECT_EQ(server.Requests().size(), 2u) << "the 304 counted as a fetch";
}

// Each case serves one unusable answer to a game that already has a cached value. The game must
// say why it refused, go on running with the cached value and leave the cache file as it was.
TEST(RemoteConfig, BadDocumentsAndPlainHttpAreRefusedAndTheCacheStays) {
    HttpsTestServer server;
    WriteText(server.Root() / "malformed.json", R"({"ad_max": "0",)");
    WriteText(server.Root() / "array.json", R"(["ad_max"])");
    // The padding alone, 70000 characters, is more than the 65536 that the growing case names as
    // the limit.
    WriteText(server.Root() / "large.json",
              R"({"ad_max": "0", "pad": ")" + std::string(70000, 'x') + "\"}");
    // 60 KB nested 30 000 deep; and 64 000 bytes that would write out three times as long.
    WriteText(server.Root() / "deep.json",
              R"({"ad_max": )" + std::string(30000, '[') + std::string(30000, ']') + "}");
    // Each "1E9" and its comma take 4 characters, but about 13 once written out as 1000000000.0.
    // The loop stops just past 64000, under the limit of 65536, so the text as received fits and
    // only the rewritten form is too long.
    std::string growing = R"({"ad_max": "0", "n": [1E9)";
    while (growing.size() < 64000) growing += ",1E9";
    WriteText(server.Root() / "growing.json", growing + "]}");
    struct Case {
        std::string url;
        const char* says;
    };
    // Byte 74 of the deep case counts from 0: the opening text takes 11 bytes and its brace is
    // level 1, so 63 brackets reach level 64 and the next one, at 11 + 63, goes too deep.
    const Case cases[] = {
        {server.Url("/malformed.json"), "fetched document is not valid JSON ("},
        {server.Url("/array.json"), "fetched document is a JSON array, not an object"},
        {server.Url("/large.json"), "fetch failed"},
        {server.Url("/deep.json"),
         "fetched document is nested deeper than 64 levels at byte 74; values kept"},
        {server.Url("/growing.json"), "once written is over the limit of 65536; values kept"},
        {"http://127.0.0.1:" + std::to_string(server.Port()) + "/array.json",
         "the endpoint must be an https:// URL"},
    };
    // A fetch time of 0 lies so far back that the minimum interval does not hold the new fetch
    // off.
    const std::string cached = R"({"values": {"ad_max": "unlimited"}, "etag": "", "fetchedAt": 0})";
    for (const Case& c : cases) {
        // A fresh directory for each case, so nothing one case leaves behind can affect the next.
        TempDir data;
        WriteText(data / "remote_config.json", cached);
        // The cached "unlimited" would set off the kill switch, so it is turned off here to let
        // the run reach its end.
        auto run = RunWithRemote(data, server, c.url, {}, false);
        EXPECT_EQ(run.r.exitCode, 0) << run.r.err;
        EXPECT_NE(run.r.err.find(c.says), std::string::npos) << c.url << "\n" << run.r.err;
        // One delivery, of the cached value; the refused document brings none.
        EXPECT_EQ(TimesOf(run.trace, "ad remote ad_max unlimited").size(), 1u) << c.url;
        EXPECT_EQ(TimesOf(run.trace, "event Events.Analytics.RemoteConfigReceived").size(), 1u);
        EXPECT_EQ(ReadText(data / "remote_config.json"), cached) << c.url;
    }
}

// The document itself is valid and only one value has the wrong type: the game logs it and uses
// "0", so the kill switch stays quiet.
TEST(RemoteConfig, AWrongTypedAdMaxFallsBackLogged) {
    HttpsTestServer server;
    TempDir data;
    WriteText(server.Root() / "remote.json", R"({"ad_max": 5})");
    auto run = RunWithRemote(data, server, server.Url("/remote.json"));
    EXPECT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_FALSE(run.Quit());
    EXPECT_NE(
        run.r.err.find("Remote configuration: \"ad_max\" is a number, not a text; using \"0\""),
        std::string::npos)
        << run.r.err;
}

}  // namespace
