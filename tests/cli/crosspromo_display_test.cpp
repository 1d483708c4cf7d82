// The video ad of the real game, headless with the shipped videos: when it appears, what it
// reports, what a tap does, and when it stays hidden.
#include <gtest/gtest.h>

#include <cstdio>

#include "cli/crosspromo_support.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;
namespace fs = std::filesystem;

namespace {
constexpr double FRAME = 1.0 / 60;

struct AdRun {
    ProcessResult r;
    double sceneStart = -1;
    std::vector<nlohmann::json> events;  // "Helvix:..." analytics
    std::vector<std::string> opened;     // URLs the platform opened
    HelvixFile saved;
    // Each dump-ui: the ad's rectangle line, empty when the ad was not shown.
    std::vector<std::string> adLines;
};

AdRun RunAd(const TempDir& data, const std::string& script, double seconds) {
    AdRun a;
    a.r =
        RunGetaway(data, {"--seed", "1", "--run-for", std::to_string(seconds), "--trace"}, script);
    for (auto& l : Matching(TraceOf(a.r.err), "event Events.Core.Init")) {
        a.sceneStart = l.t;
        break;
    }
    a.events = DesignEvents(data.Path(), "Helvix:");
    for (auto& j : JsonLines(data / "platform.jsonl"))
        if (j.value("call", "") == "openUrl") a.opened.push_back(j["url"]);
    a.saved = HelvixFile::Read(data.Path());
    // dump-ui output: one block per dump, each starting at a "ui " line of the first root.
    std::string current;
    bool inDump = false;
    for (auto& l : Lines(a.r.out)) {
        if (l.rfind("ui ", 0) != 0) {
            if (inDump) a.adLines.push_back(current);
            inDump = false;
            continue;
        }
        if (!inDump) current.clear();
        inDump = true;
        if (l.rfind("ui HelvixAd ", 0) == 0) current = l;
    }
    if (inDump) a.adLines.push_back(current);
    return a;
}

std::string Kind(const nlohmann::json& event) {
    std::string id = event["id"];  // Helvix:<gameId>:<kind>:<adId>
    auto a = id.find(':', 7);
    return id.substr(a + 1, id.find(':', a + 1) - a - 1);
}

const HelvixFile::Entry* Shown(const HelvixFile& f, const nlohmann::json& ready) {
    std::string id = ready["id"];
    for (auto& e : f.ads)
        if (id.find(":" + e.gameId + ":") != std::string::npos) return &e;
    return nullptr;
}

// Centre of the ad from a dump-ui line ("... rect=X,Y,W,H").
std::pair<int, int> Centre(const std::string& line) {
    float x, y, w, h;
    auto at = line.find("rect=");
    if (at == std::string::npos ||
        std::sscanf(line.c_str() + at, "rect=%f,%f,%f,%f", &x, &y, &w, &h) != 4)
        return {-1, -1};
    return {static_cast<int>(x + w / 2), static_cast<int>(y + h / 2)};
}
}  // namespace

TEST(CrossPromoAd, AppearsHalfASecondAfterTheSceneStartsAndCountsItsImpressionAtOneSecond) {
    TempDir data;
    // Scene start is at about 1.22 s: before and after the half second.
    auto a = RunAd(data, "1.60 dump-ui\n1.80 dump-ui\n", 3.5);
    ASSERT_EQ(a.r.exitCode, 0) << a.r.err;
    ASSERT_GT(a.sceneStart, 0);
    ASSERT_EQ(a.adLines.size(), 2u) << a.r.out;
    EXPECT_EQ(a.adLines[0], "") << "shown before the delay";
    EXPECT_NE(a.adLines[1], "") << "not shown after the delay";
    ASSERT_EQ(a.events.size(), 2u);
    EXPECT_EQ(Kind(a.events[0]), "Ready");
    EXPECT_EQ(Kind(a.events[1]), "Impression");
    EXPECT_EQ(a.events[1]["id"].get<std::string>().substr(7, 10),
              a.events[0]["id"].get<std::string>().substr(7, 10));
    double impression = a.events[1]["t"];
    EXPECT_NEAR(impression, a.sceneStart + 0.5 + 1.0, 3 * FRAME);
    auto* shown = Shown(a.saved, a.events[0]);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->showCount, 1);
    EXPECT_FALSE(shown->clicked);
    int total = 0;
    for (auto& e : a.saved.ads) total += e.showCount;
    EXPECT_EQ(total, 1);
    EXPECT_TRUE(a.opened.empty());
}

TEST(CrossPromoAd, ATapOpensTheStorePageOnceAfterItsImpression) {
    TempDir data;
    auto first = RunAd(data, "1.80 dump-ui\n", 1.9);
    ASSERT_EQ(first.adLines.size(), 1u);
    auto [x, y] = Centre(first.adLines[0]);
    ASSERT_GT(x, 0) << first.adLines[0];
    // Two taps before the impression was due: the first reports it and opens the store.
    TempDir run;
    std::string taps = "2.00 tap " + std::to_string(x) + " " + std::to_string(y) + "\n" +
                       "2.10 tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
    auto a = RunAd(run, taps, 3.5);
    ASSERT_EQ(a.r.exitCode, 0) << a.r.err;
    ASSERT_EQ(a.events.size(), 3u);
    EXPECT_EQ(Kind(a.events[0]), "Ready");
    EXPECT_EQ(Kind(a.events[1]), "Impression");
    EXPECT_EQ(Kind(a.events[2]), "Click");
    auto* shown = Shown(a.saved, a.events[0]);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->clicked);
    EXPECT_EQ(a.opened, std::vector<std::string>{"https://play.google.com/store/apps/details?id=" +
                                                 shown->gameStoreSuffix});

    // The tapped game is never shown again (analytics.jsonl keeps the first launch's lines).
    auto again = RunAd(run, "", 3.5);
    ASSERT_EQ(again.events.size(), 5u);
    EXPECT_EQ(Kind(again.events[3]), "Ready");
    EXPECT_EQ(again.events[3]["id"].get<std::string>().find(":" + shown->gameId + ":"),
              std::string::npos);
}

TEST(CrossPromoAd, ALevelStartedWithinTheDelayKeepsItHidden) {
    TempDir data;
    auto a = RunAd(data, "1.50 tap 540 960\n2.50 dump-ui\n", 3.5);
    ASSERT_EQ(a.r.exitCode, 0) << a.r.err;
    ASSERT_FALSE(Matching(TraceOf(a.r.err), "event Events.Progression.Start").empty());
    ASSERT_EQ(a.adLines.size(), 1u);
    EXPECT_EQ(a.adLines[0], "");
    for (auto& e : a.events) EXPECT_EQ(Kind(e), "Ready");
    for (auto& e : a.saved.ads) EXPECT_EQ(e.showCount, 0) << e.adId;
}

TEST(CrossPromoAd, TheSettingsMenuHidesItAndItTakesNoTapsMeanwhile) {
    TempDir data;
    auto a = RunAd(data,
                   "2.00 click StartMenu/SettingsButton\n2.50 dump-ui\n"
                   "3.00 click SettingsMenu/Panel/CloseButton\n3.60 dump-ui\n",
                   3.7);
    ASSERT_EQ(a.r.exitCode, 0) << a.r.err;
    ASSERT_EQ(a.adLines.size(), 2u);
    EXPECT_EQ(a.adLines[0], "") << "visible under the settings menu";
    EXPECT_NE(a.adLines[1].find("input=1"), std::string::npos) << a.adLines[1];
    // A press while the menu is open does not reach it.
    TempDir run;
    auto b = RunAd(run, "2.00 click StartMenu/SettingsButton\n2.50 click HelvixAd\n", 3);
    EXPECT_EQ(b.r.exitCode, 2);
    EXPECT_NE(b.r.err.find("click HelvixAd: UI object \"HelvixAd\" is not shown"),
              std::string::npos)
        << b.r.err;
    EXPECT_TRUE(b.opened.empty());
}

TEST(CrossPromoAd, ADamagedVideoIsFoundWithoutAWindow) {
    TempDir data;
    // Both shipped entries point at one file whose bytes are not a video.
    WriteText(data / "Helvix" / "broken.mp4", std::string(4000, 'x'));
    auto a = RunGetaway(
        data,
        {"--seed", "1", "--run-for", "3", "--config",
         R"(HelvixConfig.defaultAdData=[{"gameId": "com.b", "adId": "broken.mp4", "gameName": "B"}])"});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_NE(a.err.find("[warning] Video " + (data / "Helvix" / "broken.mp4").string() + ": "),
              std::string::npos)
        << a.err;
    // The shipped ones decode cleanly.
    TempDir fine;
    auto b = RunGetaway(fine, {"--seed", "1", "--run-for", "3"});
    EXPECT_EQ(b.err.find("[warning] Video"), std::string::npos) << b.err;
}

TEST(CrossPromoAd, ARestartBeforeItShowsReplacesTheShowingInsteadOfAddingOne) {
    TempDir data;
    // R restarts the scene between the first pick (about 1.22 s) and its showing.
    auto a = RunAd(data, "1.40 key R\n", 4);
    ASSERT_EQ(a.r.exitCode, 0) << a.r.err;
    ASSERT_EQ(Matching(TraceOf(a.r.err), "event Events.Core.Init").size(), 2u);
    std::vector<std::string> kinds;
    for (auto& e : a.events) kinds.push_back(Kind(e));
    EXPECT_EQ(kinds, (std::vector<std::string>{"Ready", "Ready", "Impression"}));
    int total = 0;
    for (auto& e : a.saved.ads) total += e.showCount;
    EXPECT_EQ(total, 1);
}
