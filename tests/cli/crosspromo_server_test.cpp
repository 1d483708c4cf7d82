// The cross-promotion catalogue and downloads of the real game against a local HTTPS server
// that answers badly on purpose.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "cli/crosspromo_support.h"
#include "support/HttpsServer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {
const std::string SAMPLE_VIDEO =
    std::string(GETAWAY_CONTENT) + "/StreamingAssets/Helvix/rooftop_run.mp4";

// Each test gets a fresh server and a fresh temporary folder. Within a test, the request list
// keeps growing from launch to launch, so checks on a single launch have to subtract what was
// there before.
class CrossPromoServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A file beside the data folder that no launch should touch; the snapshot comparison in
        // the hostile names test would show a change to it.
        fs::create_directories(tmp_ / "canary");
        WriteText(tmp_ / "canary" / "keep.txt", "untouched");
        fs::create_directories(server_.Root() / "v");
        fs::copy_file(SAMPLE_VIDEO, server_.Root() / "v" / "ok.mp4");
    }
    fs::path Data() const { return tmp_ / "data"; }
    // Launches in one test share the data folder, so a later one starts from what the earlier one
    // saved. A test that needs a first launch removes the folder beforehand.
    ProcessResult Launch(const std::string& path, double seconds, const std::string& script = "") {
        auto r = RunCrossPromo(Data(), server_.Url(path), server_.CaBundle(), seconds, script);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r;
    }
    // Requests whose path starts with `prefix`.
    std::vector<std::string> Asked(const std::string& prefix) const {
        // A prefix is compared because a recorded path includes its query string.
        std::vector<std::string> out;
        for (auto& j : server_.Requests()) {
            std::string p = j["path"];
            if (p.rfind(prefix, 0) == 0) out.push_back(p);
        }
        return out;
    }
    // The pieces are pasted in without JSON escaping, so callers can pass escape sequences and
    // broken values through to the game's parser.
    std::string Catalogue(const std::string& ads, const std::string& dl) const {
        return "{\"str\": \"store/\", \"dl\": \"" + dl + "\", \"ads\": [" + ads + "]}";
    }

    HttpsTestServer server_;
    TempDir tmp_;
};

// What a first launch without any usable answer leaves: the shipped entries.
void ExpectFirstTimeCatalogue(const HelvixFile& f, const std::string& label) {
    // A failed ASSERT leaves only this function; the caller's loop goes on with its next case,
    // which is why each message carries the label.
    ASSERT_TRUE(f.ok) << label;
    EXPECT_EQ(f.version, 2) << label;
    EXPECT_FALSE(f.hasReceivedConfigFromServer) << label;
    EXPECT_EQ(f.eTag, "") << label;
    EXPECT_EQ(f.downloadPath, "") << label;
    ASSERT_EQ(f.ads.size(), 2u) << label;
    EXPECT_EQ(f.ads[0].adId, "rooftop_run.mp4") << label;
}
}  // namespace

TEST_F(CrossPromoServer, AnswersThatCannotBeAppliedChangeNothing) {
    const std::string good =
        Catalogue("{\"adId\": \"ok.mp4\", \"gId\": \"com.other\"}", server_.Url("/v/"));
    WriteText(server_.Root() / "good" / "configs", good);
    WriteText(server_.Root() / "bad" / "configs", "{\"ads\": [");
    WriteText(server_.Root() / "array" / "configs", "[1, 2]");
    WriteText(server_.Root() / "types" / "configs", "{\"str\": 5, \"ads\": []}");
    WriteText(server_.Root() / "ads" / "configs", "{\"ads\": {\"adId\": \"ok.mp4\"}}");
    WriteText(server_.Root() / "prob" / "configs",
              "{\"ads\": [{\"adId\": \"ok.mp4\", \"prob\": \"2x\"}]}");
    struct Case {
        const char* path;
        const char* error;  // analytics error the launch reports; empty for none
        // No HTTP answer: asked again 5 s later. Launch at about 1 s, then 6 and 11: three
        // tries in 12 s, never one per frame; a try that times out costs its 2 s too (1, 8).
        size_t tries;
    } cases[] = {
        {"/bad/configs", "", 1},
        {"/array/configs", "", 1},
        {"/types/configs", "", 1},
        {"/ads/configs", "", 1},
        {"/prob/configs", "", 1},
        {"/x/status/404", "RefreshData\n404 \n status 404\n", 1},
        {"/x/status/500", "RefreshData\n500 \n status 500\n", 1},
        {"/x/status/204", "RefreshData\n204 \n \n", 1},
        {"/x/slow/1000/good/configs", "", 2},
        {"/x/stall/10", "", 2},
        {"/x/cut/good/configs", "", 3},
        {"/x/to-http/good/configs", "", 3},
    };
    for (auto& c : cases) {
        fs::remove_all(Data());
        size_t before = server_.Requests().size();
        Launch(c.path, 12);
        ExpectFirstTimeCatalogue(HelvixFile::Read(Data()), c.path);
        auto all = server_.Requests();
        size_t asked = all.size() - before;
        EXPECT_EQ(asked, c.tries) << c.path;
        for (size_t i = before; i < all.size(); ++i) {
            std::string p = all[i]["path"];
            EXPECT_EQ(p.rfind(c.path, 0), 0u) << c.path << " asked " << p;
            EXPECT_NE(p.find(ConfigQuery()), std::string::npos) << p;
        }
        auto errors = ErrorMessages(Data());
        if (*c.error) {
            ASSERT_EQ(errors.size(), 1u) << c.path;
            EXPECT_EQ(errors[0], c.error) << c.path;
        } else {
            EXPECT_TRUE(errors.empty()) << c.path << ": " << (errors.empty() ? "" : errors[0]);
        }
    }
    EXPECT_TRUE(Asked("/v/").empty()) << "a video was downloaded without a configuration";
}

TEST_F(CrossPromoServer, HostileNamesNeverReachTheDisk) {
    std::string ads;
    for (std::string id :
         std::vector<std::string>{"../../x", "a/b", "", ".", "..", "a\\\\b", "nul\\u0000.mp4",
                                  std::string(300, 'n'), "..\\\\..\\\\x", "line\\nbreak"})
        ads += "{\"adId\": \"" + id + "\", \"gId\": \"com.g" + std::to_string(ads.size()) +
               "\", \"prob\": 5},";
    ads += "{\"adId\": \"ok.mp4\", \"gId\": \"com.ok\", \"prob\": 1}";
    WriteText(server_.Root() / "configs", Catalogue(ads, server_.Url("/v/")));
    // Taken before the launch, when the data folder does not exist yet. From the video folder,
    // "../../x" would land directly in this directory and show up in the comparison.
    auto before = Snapshot(tmp_.Path());
    Launch("/configs", 5);

    auto f = HelvixFile::Read(Data());
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.hasReceivedConfigFromServer);
    // Ten hostile entries plus the plain one: bad names stay in the catalogue and are only refused
    // when it comes to downloading.
    EXPECT_EQ(f.ads.size(), 11u);
    // Only the one plain name was asked for, and only it was written.
    EXPECT_EQ(Asked("/v/"), std::vector<std::string>{"/v/ok.mp4"});
    std::set<std::string> videos;
    for (auto& e : fs::directory_iterator(Data() / "Helvix")) videos.insert(e.path().filename());
    EXPECT_EQ(videos, (std::set<std::string>{"ok.mp4", "rooftop_run.mp4", "harbor_heist.mp4"}));
    EXPECT_EQ(ReadText(Data() / "Helvix" / "ok.mp4"), ReadText(SAMPLE_VIDEO));
    // Beside the data folder nothing changed.
    auto after = Snapshot(tmp_.Path());
    // Everything under the data folder is expected to change and is left out of the comparison, as
    // is the script.txt that goes with a launch.
    std::erase_if(after, [](auto& kv) { return kv.first.rfind("data", 0) == 0; });
    std::erase_if(before, [](auto& kv) { return kv.first.rfind("data", 0) == 0; });
    after.erase("script.txt");
    EXPECT_EQ(after, before);
}

TEST_F(CrossPromoServer, DownloadAddressesOtherThanHttpsAreNeverAsked) {
    // A local file address, plain HTTP to the server's own port, and an HTTPS address that
    // redirects to HTTP.
    for (std::string dl :
         {std::string("file:///etc/"), "http://127.0.0.1:" + std::to_string(server_.Port()) + "/v/",
          server_.Url("/x/to-http/v/")}) {
        fs::remove_all(Data());
        WriteText(server_.Root() / "configs",
                  Catalogue("{\"adId\": \"ok.mp4\", \"gId\": \"com.ok\"}", dl));
        // Both prefixes are counted because the third address goes through /x/ before any
        // redirect.
        size_t before = Asked("/v/").size() + Asked("/x/").size();
        auto r = Launch("/configs", 30);
        // The address is saved as received; the refusal happens at download time, not when the
        // catalogue is applied.
        EXPECT_EQ(HelvixFile::Read(Data()).downloadPath, dl);
        EXPECT_FALSE(fs::exists(Data() / "Helvix" / "ok.mp4")) << dl;
        size_t asked = Asked("/v/").size() + Asked("/x/").size() - before;
        // The redirecting address is itself HTTPS, so its first request may arrive. Three is also
        // the number of attempts the failing downloads below are held to.
        EXPECT_LE(asked, 3u) << dl;
    }
}

TEST_F(CrossPromoServer, FailingDownloadsWaitAndGiveUpForTheLaunch) {
    struct Case {
        std::string dl;
        const char* error;  // the analytics error of each attempt; empty for network errors
    } cases[] = {
        {server_.Url("/x/status/404/"), "DownloadAds\n404 \n status 404\n"},
        {server_.Url("/x/cut/v/"), ""},
    };
    for (auto& c : cases) {
        fs::remove_all(Data());
        WriteText(server_.Root() / "configs",
                  Catalogue("{\"adId\": \"ok.mp4\", \"gId\": \"com.ok\"}", c.dl));
        size_t before = server_.Requests().size();
        // A full minute leaves ample time for a fourth attempt, so exactly three requests show
        // that the game has given up and is not just waiting.
        Launch("/configs", 60);
        size_t asked = server_.Requests().size() - before - 1;  // less the configuration
        EXPECT_EQ(asked, 3u) << c.dl;
        auto errors = ErrorMessages(Data());
        // As with the catalogue, an HTTP status is reported for each attempt, while a broken
        // connection is retried without a report.
        EXPECT_EQ(errors.size(), *c.error ? 3u : 0u) << c.dl;
        for (auto& e : errors) EXPECT_EQ(e, c.error);
        // A cut download leaves nothing that would count as present.
        EXPECT_FALSE(fs::exists(Data() / "Helvix" / "ok.mp4")) << c.dl;
        EXPECT_FALSE(fs::exists(Data() / "Helvix" / "ok.mp4.part")) << c.dl;
    }
}

TEST_F(CrossPromoServer, HostileStoreSuffixIsEncodedIntoTheStoreAddress) {
    WriteText(server_.Root() / "configs",
              Catalogue("{\"adId\": \"ok.mp4\", \"gId\": \"com.other\", \"gName\": \"Other\", "
                        "\"strSuff\": \"a&b=c/../#x y\"}",
                        server_.Url("/v/")));
    Launch("/configs", 3);  // downloads ok.mp4
    ASSERT_TRUE(fs::exists(Data() / "Helvix" / "ok.mp4"));
    // Removed so that only the second launch's calls are counted. That launch starts with the
    // video already on disk, so its ad can be on screen by the click at 3 s.
    fs::remove(Data() / "platform.jsonl");
    Launch("/configs", 4, "3 click HelvixAd\n");
    std::vector<std::string> opened;
    for (auto& j : JsonLines(Data() / "platform.jsonl"))
        if (j.value("call", "") == "openUrl") opened.push_back(j["url"]);
    // Every reserved character of the suffix is escaped: & becomes %26, = becomes %3D, / becomes
    // %2F, # becomes %23 and the space %20, while the dots stay. Left raw, the & would begin a
    // second query parameter and the # would cut off the rest.
    EXPECT_EQ(opened,
              std::vector<std::string>{
                  "https://play.google.com/store/apps/details?id=a%26b%3Dc%2F..%2F%23x%20y"});
}

TEST_F(CrossPromoServer, AGameListedManyTimesIsAskedOnceEachTimeTheCatalogueIsLoaded) {
    // com.a appears twice with different videos, so entries are distinct by adId but not by game.
    WriteText(server_.Root() / "configs", Catalogue("{\"adId\": \"a.mp4\", \"gId\": \"com.a\"},"
                                                    "{\"adId\": \"b.mp4\", \"gId\": \"com.b\"},"
                                                    "{\"adId\": \"c.mp4\", \"gId\": \"com.a\"}",
                                                    server_.Url("/v/")));
    // The install checks platform.jsonl records for the server's games.
    auto asked = [&] {
        std::vector<std::string> out;
        for (auto& j : JsonLines(Data() / "platform.jsonl")) {
            std::string package = j.value("package", "");
            if (j.value("call", "") == "isAppInstalled" &&
                (package == "com.a" || package == "com.b"))
                out.push_back(package);
        }
        return out;
    };
    Launch("/configs", 3);  // the answer is applied
    // One question per game, in the order of first appearance: a, b, a gives a, b.
    EXPECT_EQ(asked(), (std::vector<std::string>{"com.a", "com.b"}));
    fs::remove(Data() / "platform.jsonl");
    Launch("/configs", 3);  // read back from helvix.bin; the server says nothing changed
    EXPECT_EQ(asked(), (std::vector<std::string>{"com.a", "com.b"}));
}

// What a catalogue may hold is bounded: the first hundred entries are kept, and a launch asks
// for at most ten videos however many are missing.
TEST_F(CrossPromoServer, AHundredThousandEntriesAreCutToTheFirstHundredAndReadBack) {
    std::string ads;
    for (int i = 0; i < 100000; ++i) ads += i ? ",{}" : "{}";
    WriteText(server_.Root() / "configs", "{\"ads\": [" + ads + "]}");
    auto r = Launch("/configs", 3);
    EXPECT_NE(r.err.find("Cross-promotion configuration lists 100000 entries; the first 100 are "
                         "kept"),
              std::string::npos)
        << r.err;
    auto f = HelvixFile::Read(Data());
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.ads.size(), 100u);
    // The next launch reads them from helvix.bin and is told nothing changed.
    Launch("/configs", 3);
    EXPECT_EQ(HelvixFile::Read(Data()).ads.size(), 100u);
    auto reqs = server_.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1]["headers"].value("if-none-match", ""), f.eTag);
}

TEST_F(CrossPromoServer, SixtyThousandVideosLeadToTenDownloadsALaunch) {
    std::string ads;
    for (int i = 0; i < 60000; ++i)
        ads += (i ? ",{\"adId\":\"" : "{\"adId\":\"") + std::to_string(i) + "\"}";
    WriteText(server_.Root() / "configs",
              "{\"dl\": \"" + server_.Url("/x/big?bytes=10&n=") + "\", \"ads\": [" + ads + "]}");
    auto r = Launch("/configs", 20);
    EXPECT_EQ(Asked("/x/big").size(), 10u);
    EXPECT_NE(r.err.find("Cross-promotion videos: 10 asked for this launch; the rest wait for the "
                         "next"),
              std::string::npos)
        << r.err;
    // The next launch asks for the next ten.
    Launch("/configs", 20);
    EXPECT_EQ(Asked("/x/big").size(), 20u);
    EXPECT_TRUE(fs::exists(Data() / "Helvix" / "19"));
}

// The folder stays within its size: to make room for a download, the videos no entry shows any
// more go, oldest first; one still shown stays however old.
TEST_F(CrossPromoServer, TheVideoFolderMakesRoomByRemovingTheOldestUnusedVideos) {
    const fs::path videos = Data() / "Helvix";
    fs::create_directories(videos);
    const auto now = fs::file_time_type::clock::now();
    struct Old {
        const char* name;
        uintmax_t mib;
        int hoursAgo;
    };
    for (const Old& o :
         {Old{"shown.mp4", 120, 30}, Old{"old.mp4", 100, 20}, Old{"newer.mp4", 30, 10}}) {
        WriteText(videos / o.name, "");
        fs::resize_file(videos / o.name, o.mib << 20);  // sparse: no disk used
        fs::last_write_time(videos / o.name, now - std::chrono::hours(o.hoursAgo));
    }
    WriteText(server_.Root() / "configs",
              Catalogue("{\"adId\": \"shown.mp4\", \"gId\": \"com.shown\"},"
                        "{\"adId\": \"ok.mp4\", \"gId\": \"com.ok\"}",
                        server_.Url("/v/")));
    auto r = Launch("/configs", 5);
    EXPECT_FALSE(fs::exists(videos / "old.mp4")) << r.err;
    EXPECT_TRUE(fs::exists(videos / "shown.mp4"));
    EXPECT_TRUE(fs::exists(videos / "newer.mp4")) << "removed although there was room";
    EXPECT_EQ(ReadText(videos / "ok.mp4"), ReadText(SAMPLE_VIDEO));
    EXPECT_NE(r.err.find("Cross-promotion videos: removed old.mp4 (104857600 bytes, no longer "
                         "shown) to keep the folder within 268435456 bytes"),
              std::string::npos)
        << r.err;
}

// A stalled server costs each request its timeout in game time too, so a headless run ends
// at --run-for plus at most one timeout however long the server stays silent.
TEST_F(CrossPromoServer, AStalledServerCannotHoldAHeadlessRunPastItsEnd) {
    WriteText(server_.Root() / "configs", Catalogue("{\"adId\": \"ok.mp4\", \"gId\": \"com.ok\"}",
                                                    server_.Url("/x/stall/30/")));
    struct Case {
        const char* what;
        std::string configUrl;
        const char* timeout;  // 4 s each
        double runFor;
        const char* asked;  // the requests that stall
        size_t times;       // how often
    };
    const Case cases[] = {
        // The 5 s (configuration) or 7 s (video) pause after the timeout would fall inside
        // the 8 s run were the timeout not game time too.
        {"catalogue", server_.Url("/x/stall/30"), "HelvixConfig.configTimeoutSeconds=4", 8,
         "/x/stall/30?", 1},
        {"video", server_.Url("/configs"), "HelvixConfig.downloadTimeoutSeconds=4", 8,
         "/x/stall/30/ok.mp4", 1},
        // Bytes that stop coming end a download long before its whole timeout (300 s), and
        // the stall time is what it costs, on the connection the catalogue came over too.
        {"video stalled", server_.Url("/configs"), "HelvixConfig.downloadStallSeconds=4", 12,
         "/x/stall/30/ok.mp4", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Data());
        const size_t before = Asked(c.asked).size();
        auto r = RunCrossPromo(Data(), c.configUrl, server_.CaBundle(), c.runFor, "",
                               {"--config", "HelvixConfig.downloadTimeoutSeconds=300", "--config",
                                c.timeout, "--summary"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Asked(c.asked).size() - before, c.times);
        auto at = r.out.find(", time ");
        ASSERT_NE(at, std::string::npos) << r.out;
        double ended = std::stod(r.out.substr(at + 7));
        EXPECT_GE(ended, c.runFor) << r.out;
        EXPECT_LE(ended, c.runFor + 4.0) << r.out;
    }
}
