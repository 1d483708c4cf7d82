// The skins shop behind the start menu's SKINS button, played through the real game: what a
// purchase leaves in "gems.bin", "skins.bin" and analytics.jsonl, the worn skins on the
// models of every kind of level, the preview in the shop's window, and its rewarded button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/ImageCodec.h"
#include "ui_support.h"

using namespace uicli;

namespace {

const std::string SKINS_BUTTON = "StartMenu/ButtonsBar/SkinsButton";
const std::string BUY = "SkinsMenu/Panel/BuyButton";
const std::string EXTRA_GEMS = "SkinsMenu/Panel/ExtraGemsButton";

std::string Entry(const std::string& kind, const std::string& id) {
    return "SkinsMenu/Panel/Rows/" + kind + "/List/" + id;
}

struct Record {
    std::string s;
    Record& Int(int32_t v) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
        return *this;
    }
    Record& Bool(bool b) {
        s += static_cast<char>(b ? 1 : 0);
        return *this;
    }
};

// A player on common level 12 (the SKINS button is open from 10) with `gems`, whose rate offer
// is behind him.
void PlayerOnLevel12(const TempDir& data, int32_t gems) {
    testsupport::WriteText(data / "Saves" / "progress.bin",
                           Record().Int(0).Int(12).Int(0).Int(1).s);
    testsupport::WriteText(data / "Saves" / "gems.bin", Record().Int(0).Int(gems).s);
    testsupport::WriteText(data / "Saves" / "offers.bin",
                           Record().Int(2).Bool(false).Int(0).Bool(true).Int(1000).s);
}

// Resource events of analytics.jsonl in `flow` ("Sink" or "Source"), of `item` and `amount`
// when given.
int ResourceEvents(const TempDir& data, const std::string& flow, const std::string& item = "",
                   double amount = -1) {
    int n = 0;
    for (auto& j : JsonLines(data / "analytics.jsonl"))
        if (j.value("kind", "") == "resource" && j.value("flow", "") == flow &&
            (item.empty() || j.value("itemId", "") == item) &&
            (amount < 0 || j.value("amount", 0.0) == amount))
            ++n;
    return n;
}

// An id written in "skins.bin" (a length-prefixed text).
bool SkinsFileHolds(const TempDir& data, const std::string& id) {
    return Bytes(data, "skins.bin").find(static_cast<char>(id.size()) + id) != std::string::npos;
}

// The "skins villain R,G,B car R,G,B door R,G,B" lines of the trace.
std::vector<std::string> Paints(const Run& run) {
    std::vector<std::string> out;
    for (auto& l : run.trace)
        if (l.what.rfind("skins ", 0) == 0) out.push_back(l.what);
    return out;
}

struct Mean {
    double r = 0, g = 0, b = 0;
};

// The mean colour of the middle of the shop's window (between its top bar and its panel),
// where the previewed model stands.
Mean Window(const std::filesystem::path& png) {
    engine::RgbaImage img;
    std::string error;
    EXPECT_TRUE(engine::DecodeImage(ReadText(png), img, &error)) << png << ": " << error;
    Mean m;
    size_t n = 0;
    for (int y = img.height * 15 / 100; y < img.height * 38 / 100; ++y)
        for (int x = img.width * 35 / 100; x < img.width * 65 / 100; ++x, ++n) {
            const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
            m.r += p[0], m.g += p[1], m.b += p[2];
        }
    if (n) m.r /= n, m.g /= n, m.b /= n;
    return m;
}

}  // namespace

// A tapped skin is drawn on its model in the shop's window before it is bought: the villain
// turns red in the crimson outfit, the car yellow in the taxi paint; nothing is spent.
TEST(SkinsShop, ATappedSkinIsPreviewedOnItsModelBeforeItIsBought) {
    const double i = InitTime();
    TempDir data;
    PlayerOnLevel12(data, 10);
    auto run = Play(
        data,
        At(i + 1.2, "click " + SKINS_BUTTON) + At(i + 1.6, "screenshot") +
            At(i + 1.8, "click " + Entry("outfit", "outfit-crimson")) + At(i + 2.0, "screenshot") +
            At(i + 2.2, "click " + Entry("paint", "paint-taxi")) + At(i + 2.4, "screenshot"),
        i + 2.6);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    const auto shots = data / "Screenshots";
    const Mean classic = Window(shots / "Screenshot-1.png");
    const Mean crimson = Window(shots / "Screenshot-2.png");
    const Mean taxi = Window(shots / "Screenshot-3.png");
    EXPECT_GT(crimson.r - crimson.g, classic.r - classic.g + 8) << crimson.r << " " << classic.r;
    EXPECT_GT((taxi.r + taxi.g) / 2 - taxi.b, (classic.r + classic.g) / 2 - classic.b + 15)
        << taxi.r << "," << taxi.g << "," << taxi.b;
    EXPECT_EQ(GemsOnDisk(data), 10);
    EXPECT_FALSE(SkinsFileHolds(data, "outfit-crimson"));
}

// Enough gems: the price leaves gems.bin, skins.bin keeps the skin as owned and worn, the
// gem sink is reported once with the price. Too few: the buy button is off and says how many
// are missing; nothing is spent or sent.
TEST(SkinsShop, BuyingSpendsThePriceKeepsTheSkinAndReportsTheSinkOnlyWhenAffordable) {
    const double i = InitTime();
    struct Case {
        const char* what;
        int32_t gems;
        bool bought;
        const char* buyText;
    };
    for (const Case& c :
         {Case{"100 gems", 100, true, "BUY 45"}, Case{"30 gems", 30, false, "NEED 15 MORE"}}) {
        SCOPED_TRACE(c.what);
        TempDir data;
        PlayerOnLevel12(data, c.gems);
        std::string s = At(i + 1.2, "click " + SKINS_BUTTON) + At(i + 1.6, "dump-ui") +
                        At(i + 1.8, "click " + Entry("outfit", "outfit-crimson")) +
                        At(i + 2.0, "dump-ui");
        if (c.bought) s += At(i + 2.2, "click " + BUY);
        s += At(i + 3.5, "dump-ui");
        auto run = Play(data, s, i + 4);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        ASSERT_EQ(run.dumps.size(), 3u);
        // Opened on what the villain wears, from the start menu.
        EXPECT_FALSE(run.dumps[0].Has("StartMenu/SettingsButton"));
        EXPECT_EQ(run.dumps[0].Text("SkinsMenu/Panel/Selected"), "CLASSIC");
        EXPECT_EQ(run.dumps[0].Text(BUY + "/Text"), "EQUIPPED");
        EXPECT_EQ(run.dumps[0].Text(Entry("outfit", "outfit-crimson") + "/Price"), "45 GEMS");
        EXPECT_EQ(run.dumps[0].Text(Entry("paint", "paint-midnight") + "/Price"), "EQUIPPED");
        EXPECT_EQ(run.dumps[1].Text("SkinsMenu/Panel/Selected"), "CRIMSON");
        EXPECT_EQ(run.dumps[1].Text(BUY + "/Text"), c.buyText);
        EXPECT_EQ(run.dumps[1].At(BUY).input, c.bought);
        for (auto& [path, line] : run.dumps[1].objects) {
            if (path.rfind("SkinsMenu/", 0) == 0 && line.text) {
                EXPECT_LE(line.ink, line.w + 1) << path << " spills out of its box";
            }
        }

        EXPECT_EQ(GemsOnDisk(data), c.bought ? c.gems - 45 : c.gems);
        EXPECT_EQ(run.dumps[2].Text("Inventory/Gems/Text"),
                  std::to_string(c.bought ? c.gems - 45 : c.gems));
        EXPECT_EQ(SkinsFileHolds(data, "outfit-crimson"), c.bought);
        EXPECT_EQ(ResourceEvents(data, "Sink", "Skin", 45), c.bought ? 1 : 0);
        EXPECT_EQ(ResourceEvents(data, "Sink"), c.bought ? 1 : 0);
        EXPECT_EQ(run.dumps[2].Text(Entry("outfit", "outfit-crimson") + "/Price"),
                  c.bought ? "EQUIPPED" : "45 GEMS");
        EXPECT_EQ(run.dumps[2].Text(Entry("outfit", "outfit-classic") + "/Price"),
                  c.bought ? "OWNED" : "EQUIPPED");
    }
}

// What was bought stays worn in the next run: the villain of a common, a bonus and a
// challenge level and the getaway car carry the skins' colours; equipping an owned skin again
// is free; the close button leads back to the start menu.
TEST(SkinsShop, WornSkinsPaintEveryLevelsVillainAndCarAndStayWornInTheNextRun) {
    const double i = InitTime();
    TempDir data;
    PlayerOnLevel12(data, 200);
    auto first = Play(
        data,
        At(i + 1.2, "click " + SKINS_BUTTON) +
            At(i + 1.6, "click " + Entry("outfit", "outfit-crimson")) +
            At(i + 1.8, "click " + BUY) + At(i + 2.0, "click " + Entry("paint", "paint-cherry")) +
            At(i + 2.2, "click " + BUY) + At(i + 2.4, "click SkinsMenu/TopBar/CloseButton") +
            At(i + 3.2, "dump-ui"),
        i + 3.5);
    ASSERT_EQ(first.r.exitCode, 0) << first.r.err;
    ASSERT_EQ(first.dumps.size(), 1u);
    EXPECT_TRUE(first.dumps[0].Has("StartMenu/SettingsButton"));
    EXPECT_FALSE(first.dumps[0].Has("SkinsMenu/Panel"));
    EXPECT_EQ(GemsOnDisk(data), 200 - 45 - 50);
    // The level waiting behind the shop was repainted at once.
    const std::string worn = "skins villain 0.72,0.10,0.12 car 0.85,0.08,0.10 door 0.85,0.08,0.10";
    ASSERT_FALSE(Paints(first).empty());
    EXPECT_EQ(Paints(first).back(), worn);

    // Next run: the common level, then a bonus level, then a challenge.
    auto second = Play(data,
                       At(i + 0.5, "console bonus 3") + At(i + 1.5, "console challenge 0") +
                           At(i + 3.0, "click " + SKINS_BUTTON),
                       i + 3.3);
    // The start menu of a challenge has no SKINS button.
    EXPECT_EQ(second.r.exitCode, 2);
    const auto paints = Paints(second);
    ASSERT_EQ(paints.size(), 3u) << second.r.err;
    for (auto& p : paints) EXPECT_EQ(p, worn);

    // Back to the free skins at no cost.
    auto third = Play(data,
                      At(i + 1.2, "click " + SKINS_BUTTON) +
                          At(i + 1.6, "click " + Entry("outfit", "outfit-classic")) +
                          At(i + 1.8, "dump-ui") + At(i + 2.0, "click " + BUY) +
                          At(i + 2.2, "key escape") + At(i + 3.0, "dump-ui"),
                      i + 3.3);
    ASSERT_EQ(third.r.exitCode, 0) << third.r.err;
    ASSERT_EQ(third.dumps.size(), 2u);
    EXPECT_EQ(third.dumps[0].Text(BUY + "/Text"), "EQUIP");
    EXPECT_TRUE(third.dumps[1].Has("StartMenu/SettingsButton"));
    EXPECT_EQ(GemsOnDisk(data), 200 - 45 - 50);
    EXPECT_EQ(ResourceEvents(data, "Sink"), 2);
    EXPECT_EQ(Paints(third).back(),
              "skins villain 0.20,0.20,0.22 car 0.85,0.08,0.10 door 0.85,0.08,0.10");
}

// The shop's rewarded button pays the stated 25 gems once for each ad watched to its end,
// with the default house ads or any provider that serves the zone; a closed or failed ad pays
// nothing and says why, and so does a provider that serves no ad here.
TEST(SkinsShop, TheRewardedButtonPaysItsGemsOnceForAWatchedAdAndNothingOtherwise) {
    const double i = InitTime();
    struct Case {
        const char* what;
        const char* provider;
        const char* rules;  // the scripted provider's
        std::string afterPress;
        int32_t paid;
        const char* message;
    };
    const double p = i + 1.8;  // the press
    const Case cases[] = {
        {"house ad watched", "demo", "", At(p + 6, "click DemoAd/Rewarded/CloseButton"), 25, ""},
        {"house ad closed early", "demo", "", At(p + 2, "click DemoAd/Rewarded/CloseButton"), 0,
         "Please watch the ad completely"},
        {"reward reported twice", "scripted", "skins-menu-extra-gems show reward then reward\n", "",
         25, ""},
        {"incomplete", "scripted", "skins-menu-extra-gems show incomplete\n", "", 0,
         "Please watch the ad completely"},
        {"failure", "scripted", "skins-menu-extra-gems show failure\n", "", 0,
         "Please try again later"},
        {"no ad served here", "game", "", "", 0, "Please try again later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        PlayerOnLevel12(data, 30);
        std::vector<std::string> extra = {"--config",
                                          std::string("AdConfig.provider=") + c.provider};
        if (*c.rules) {
            testsupport::WriteText(data / "ads.txt", c.rules);
            extra.push_back("--config");
            extra.push_back("AdConfig.script=" + (data / "ads.txt").string());
        }
        const std::string s = At(i + 1.2, "click " + SKINS_BUTTON) + At(p, "click " + EXTRA_GEMS) +
                              c.afterPress + At(p + 8, "dump-ui");
        auto run = Play(data, s, p + 8.3, {}, extra);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        ASSERT_EQ(run.dumps.size(), 1u);
        EXPECT_EQ(GemsOnDisk(data), 30 + c.paid);
        EXPECT_EQ(ResourceEvents(data, "Source", "Ad", 25), c.paid ? 1 : 0);
        EXPECT_EQ(run.dumps[0].Text("SkinsMenu/Panel/ExtraGemsButton/Text"), "+25 GEMS");
        // The box wraps its text.
        std::string message = run.dumps[0].Text("MessageBox/Box/Text");
        std::replace(message.begin(), message.end(), '\n', ' ');
        EXPECT_EQ(message, *c.message ? c.message : "<none>");
    }
}
