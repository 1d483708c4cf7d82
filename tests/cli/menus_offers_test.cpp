// The rate offer at level 4 and the Instagram offer of the win menu, as "offers.bin",
// platform.jsonl and the gem count show them.
#include <gtest/gtest.h>

#include "cli/ui_support.h"

using namespace uicli;

namespace {

constexpr double INIT = 1.183;
// After a level jump, Init comes again 0.28 s later.
constexpr double JUMP = 0.5, LEVEL_INIT = INIT + JUMP + 0.283;
const std::vector<std::string> NO_ADS = {"--config", "AppConfig.ads=false"};

std::string OffersFile(bool rate, int32_t rateLevel, bool insta, int32_t instaLevel) {
    std::string b;
    auto i32 = [&](int32_t v) {
        for (int k = 0; k < 4; ++k)
            b += static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xff);
    };
    i32(2);
    b += static_cast<char>(rate);
    i32(rateLevel);
    b += static_cast<char>(insta);
    i32(instaLevel);
    return b;
}

testsupport::ProcessResult RunAt(const TempDir& data, int level, const std::string& script,
                                 double until,
                                 std::vector<std::pair<std::string, std::string>> env = {}) {
    std::vector<std::string> args = NO_ADS;
    args.insert(args.end(), {"--run-for", std::to_string(until), "--trace"});
    return RunGetaway(data, args,
                      At(INIT + JUMP, "console level " + std::to_string(level)) + script,
                      std::move(env));
}

}  // namespace

TEST(RateOffer, ComesAtLevelFourAndMovesItsNextTryToTwentyFive) {
    TempDir data;
    auto r = RunAt(data, 4,
                   At(LEVEL_INIT + 0.2, "dump-ui") + At(LEVEL_INIT + 1.0, "dump-ui") +
                       // A tap on the world while the offer is up starts nothing.
                       At(LEVEL_INIT + 1.2, "tap 540 200") + At(LEVEL_INIT + 3.8, "dump-ui"),
                   LEVEL_INIT + 3.9);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = Dumps(r.out);
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_FALSE(dumps[0].Has("RateOffer")) << "0.3 s after Init";
    EXPECT_TRUE(dumps[1].Has("RateOffer/Box/Stars/Star1"));
    EXPECT_FALSE(dumps[1].At("RateOffer/Box/RateButton").input) << "no star chosen yet";
    EXPECT_FALSE(dumps[1].Has("RateOffer/Box/CloseButton")) << "the close button comes at 3 s";
    EXPECT_TRUE(dumps[2].At("RateOffer/Box/CloseButton").input);
    EXPECT_TRUE(TimesOf(Trace(r.err), "event Events.Progression.Start").empty());
    EXPECT_EQ(Bytes(data, "offers.bin"), OffersFile(true, 25, true, 6));

    // Level 5 in the same data: no offer.
    auto next = RunAt(data, 5, At(LEVEL_INIT + 1.0, "dump-ui"), LEVEL_INIT + 1.1);
    EXPECT_FALSE(Dumps(next.out).at(0).Has("RateOffer"));
}

TEST(RateOffer, WaitsForTheNextSceneWhenThePlayerStartedTheLevelFirst) {
    TempDir data;
    // The tap lands in the frame the start menu and the offer are both due, 0.3 s after the
    // level appeared: the level starts, so the offer waits; after a restart it comes as usual.
    const double restartInit = LEVEL_INIT + 2.0 + 0.283;
    auto r = RunAt(data, 4,
                   At(LEVEL_INIT + 0.31, "tap 540 200") + At(LEVEL_INIT + 1.0, "dump-ui") +
                       At(LEVEL_INIT + 2.0, "console restart") + At(restartInit + 1.0, "dump-ui"),
                   restartInit + 1.1);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = Dumps(r.out);
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(TimesOf(Trace(r.err), "event Events.Progression.Start").size(), 1u);
    EXPECT_FALSE(dumps[0].Has("RateOffer")) << "over the started level";
    EXPECT_TRUE(dumps[1].Has("RateOffer/Box/Stars/Star1")) << "at the next scene";
    EXPECT_EQ(Bytes(data, "offers.bin"), OffersFile(true, 25, true, 6));
}

TEST(RateOffer, StarsDecideWhetherTheStorePageOpensAndAnyRateStopsTheOffers) {
    struct Case {
        int star;
        size_t storePages;
    };
    for (auto c : {Case{1, 0}, Case{3, 0}, Case{4, 1}, Case{5, 1}}) {
        SCOPED_TRACE(c.star);
        TempDir data;
        std::string s =
            At(LEVEL_INIT + 1.0, "click RateOffer/Box/Stars/Star" + std::to_string(c.star)) +
            At(LEVEL_INIT + 1.2, "dump-ui") +
            At(LEVEL_INIT + 1.3, "click RateOffer/Box/RateButton") +
            At(LEVEL_INIT + 2.0, "dump-ui");
        auto r = RunAt(data, 4, s, LEVEL_INIT + 2.1);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto dumps = Dumps(r.out);
        ASSERT_EQ(dumps.size(), 2u);
        for (int k = 1; k <= 5; ++k) {
            std::string star = std::string("RateOffer/Box/Stars/Star") + std::to_string(k);
            EXPECT_EQ(dumps[0].Has(star + "/Active"), k <= c.star) << k;
            EXPECT_EQ(dumps[0].Has(star + "/Inactive"), k > c.star) << k;
        }
        EXPECT_FALSE(dumps[1].Has("RateOffer"));
        size_t pages = 0;
        for (auto& call : PlatformCalls(data, "openUrl"))
            if (call.value("url", "").find("play.google.com/store/apps/details") !=
                std::string::npos)
                ++pages;
        EXPECT_EQ(pages, c.storePages);
        EXPECT_EQ(Bytes(data, "offers.bin"), OffersFile(false, 25, true, 6));
    }
}

TEST(InstagramOffer, TheWinMenuOfferAddsExactlyFiftyGemsOnce) {
    WalkableContent content;
    // Winning level 5 moves the counter to 6: the first Instagram try.
    // The rate offer comes first at this level: it is closed, then the level starts.
    const std::string start = At(LEVEL_INIT + 3.4, "click RateOffer/Box/CloseButton") +
                              At(LEVEL_INIT + 3.8, "tap 540 900");
    TempDir probeData;
    auto probe = RunAt(probeData, 5, start, 40, content.Env());
    auto wins = TimesOf(Trace(probe.err), "event Events.Progression.Win");
    ASSERT_EQ(wins.size(), 1u) << probe.err;
    double w = wins[0];
    int32_t gemsWithoutOffer = GemsOnDisk(probeData);

    TempDir data;
    std::string s = start + At(w + 1.5, "dump-ui") +
                    At(w + 1.6, "click WinMenu/InstagramOffer/Offer") + At(w + 3.5, "dump-ui");
    auto r = RunAt(data, 5, s, w + 3.6, content.Env());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = Dumps(r.out);
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_TRUE(dumps[0].At("WinMenu/InstagramOffer/Offer").input);
    EXPECT_FALSE(dumps[1].Has("WinMenu/InstagramOffer/Offer")) << "it shrinks away";
    EXPECT_EQ(GemsOnDisk(data), gemsWithoutOffer + 50);
    // The app link first, then (no pause followed) the web profile a second later.
    auto intents = PlatformCalls(data, "startIntent");
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0].value("data", "").rfind("instagram://user?username=", 0), 0u);
    auto urls = PlatformCalls(data, "openUrl");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_NE(urls[0].value("url", "").find("instagram.com/"), std::string::npos);
    EXPECT_EQ(Bytes(data, "offers.bin"), OffersFile(true, 25, false, 21));
    // A second press finds nothing to press.
    TempDir twice;
    auto r2 = RunAt(twice, 5,
                    start + At(w + 1.6, "click WinMenu/InstagramOffer/Offer") +
                        At(w + 2.6, "click WinMenu/InstagramOffer/Offer"),
                    w + 3.6, content.Env());
    EXPECT_EQ(r2.exitCode, 2);
    EXPECT_NE(r2.err.find("is not shown"), std::string::npos) << r2.err;
    EXPECT_EQ(GemsOnDisk(twice), gemsWithoutOffer + 50);
}
