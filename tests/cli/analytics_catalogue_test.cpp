// The analytics a player's actions cause, through the real game: each case is a script
// action and the analytics.jsonl line it must add (the fields given, at the action's time or
// within a few seconds of it). Cross-promotion, notification delivery, A/B assignment and
// the skip-level and second-chance ads have their own tests beside their features; a win
// pays no level reward in this game, so the win menu's reward button never shows.
#include <gtest/gtest.h>

#include <fstream>

#include <cstdio>

#include "cli/ui_support.h"

using namespace uicli;

namespace {

struct Expect {
    double from;    // the action's time
    double within;  // seconds the line may come after it
    nlohmann::json fields;
};

nlohmann::json Design(const char* id) {
    return {{"kind", "design"}, {"id", id}, {"value", 1.0}};
}
nlohmann::json Progression(const char* status, const char* level) {
    return {{"kind", "progression"}, {"status", status}, {"id", level}};
}
nlohmann::json Publisher(const char* value) {
    return {{"kind", "publisher"}, {"name", "ga_progression"}, {"value", value}};
}

bool HasFields(const nlohmann::json& line, const nlohmann::json& fields) {
    for (auto& [k, v] : fields.items())
        if (!line.contains(k) || line[k] != v) return false;
    return true;
}

// The first line holding `e.fields` at or after its action; null when there is none in time.
nlohmann::json Find(const std::vector<nlohmann::json>& lines, const Expect& e) {
    for (auto& l : lines) {
        double t = l.value("t", -1.0);
        if (t + 0.001 >= e.from && HasFields(l, e.fields))  // trace times are rounded to ms
            return t <= e.from + e.within ? l : nlohmann::json();
    }
    return {};
}

// A player who has steered before: level 1 teaches nothing and keeps its pace.
void KnowsHowToSteer(const TempDir& data) {
    std::ofstream(data / "settings.json") << "{\"steeredPastOfficer\": 1}\n";
}

void CheckAll(const std::vector<nlohmann::json>& lines, const std::vector<Expect>& cases) {
    for (auto& c : cases) {
        SCOPED_TRACE(c.fields.dump() + " from t=" + std::to_string(c.from));
        EXPECT_FALSE(Find(lines, c).is_null()) << "no such line in time";
    }
}

const std::string SCRIPT_WITH_SHIPPED_LEVELS = R"(2.5 click StartMenu/ShareButton
5 click StartMenu/InstagramButton
8 click StartMenu/SettingsButton
9 click SettingsMenu/Panel/Sound/SoundButton
9.5 click SettingsMenu/Panel/Vibration/VibrationButton
10 click SettingsMenu/Panel/Notifications/NotificationsButton
11 click SettingsMenu/Panel/CloseButton
12 tap 540 900
23 click FailMenu/DeclineButton
27 tap 540 900
28 console win
)";

}  // namespace

TEST(AnalyticsCatalogue, MenusSettingsAndALevelLostAndWonReportTheirEvents) {
    TempDir data;
    KnowsHowToSteer(data);
    // Nobody steers level 1: the police end it; the fail menu says how far the villain got.
    // Scripted ads that never fail, paced as after every played level.
    testsupport::WriteText(data / "ads.txt", "");
    std::vector<std::string> args = {"--run-for",
                                     "30",
                                     "--trace",
                                     "--config",
                                     "AdConfig.provider=scripted",
                                     "--config",
                                     "AdConfig.script=" + (data / "ads.txt").string()};
    args.insert(args.end(), NO_PACING.begin(), NO_PACING.end());
    auto probe = RunGetaway(data, args, SCRIPT_WITH_SHIPPED_LEVELS);
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    auto fails = TimesOf(Trace(probe.err), "event Events.Progression.Fail");
    ASSERT_EQ(fails.size(), 1u) << probe.err;
    const double fail = fails[0];
    auto lines = JsonLines(data / "analytics.jsonl");

    const std::vector<Expect> cases = {
        {0, 1.5, {{"kind", "init"}, {"gameKeySet", false}}},
        {0, 2, Design("Session:Hour:10")},  // the default clock starts at 10:00
        {0, 2, Design("Session:Start:01")},
        {2.5, 0.1, Design("Social:Share")},
        {5, 0.1, Design("Social:Instagram")},
        {9, 0.1, Design("Preferences:Sound:Off")},
        {9.5, 0.1, Design("Preferences:Vibration:Off")},
        {10, 0.1, Design("Preferences:Notifications:Off")},
        {10, 0.5, Design("Notification:Authorization:DeclinedLater")},
        {12, 0.1, Progression("Start", "Level_0001")},
        {12, 0.1, Publisher("Start;Level_0001;")},
        {12, 0.1, Design("Session:Level:01")},
        {fail, 0.1, Progression("Fail", "Level_0001")},
        {fail, 0.1, Publisher("Fail;Level_0001;;-1")},
        // Declining restarts the level; an interstitial follows the played level.
        {23, 1, Design("Monetization:InterstitialAd:Start")},
        {23, 1, Design("Monetization:InterstitialAd:Request")},
        {23, 1, Design("Monetization:InterstitialAd:Load")},
        {27, 0.1, Progression("Start", "Level_0001")},
        {28, 0.1, Progression("Complete", "Level_0001")},
        {28, 0.1, Publisher("Complete;Level_0001;;-1")},
    };
    CheckAll(lines, cases);

    // The fail carries the share of the path walked, as the fail menu shows it.
    TempDir again;
    KnowsHowToSteer(again);
    auto shown = RunGetaway(again, {"--run-for", std::to_string(fail + 1)},
                            "12 tap 540 900\n" + At(fail + 0.8, "dump-ui"));
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    auto failLine =
        Find(JsonLines(again / "analytics.jsonl"), {fail, 0.1, Progression("Fail", "Level_0001")});
    ASSERT_TRUE(failLine.contains("progress")) << failLine.dump();
    const int progress = failLine["progress"].get<int>();
    EXPECT_GT(progress, 0);
    EXPECT_LT(progress, 100);
    ASSERT_EQ(Dumps(shown.out).size(), 1u);
    EXPECT_EQ(Dumps(shown.out)[0].Text("FailMenu/ProgressInfo"),
              std::to_string(progress) + "% Completed");
    // A win carries none: it is the whole path.
    auto win = Find(lines, {28, 0.1, Progression("Complete", "Level_0001")});
    EXPECT_FALSE(win.contains("progress")) << win.dump();
}

TEST(AnalyticsCatalogue, BonusLevelsChallengesAndRewardedAdsReportTheirEvents) {
    WalkableContent content;  // levels without police are won by walking them
    TempDir data;
    testsupport::WriteText(data / "ads.txt", "");  // every load and show succeeds at once
    const std::string script = R"(2 console bonus 1
5 tap 540 900
19.6 click BonusWinMenu/ClaimButton
24 console challenge 0
27 tap 540 900
28 console win
)";
    auto r = RunGetaway(data,
                        {"--run-for", "29", "--trace", "--config", "AdConfig.provider=scripted",
                         "--config", "AdConfig.script=" + (data / "ads.txt").string()},
                        script, content.Env());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto trace = Trace(r.err);
    auto wins = TimesOf(trace, "event Events.Progression.Win");
    ASSERT_EQ(wins.size(), 2u) << r.err;
    int gems = -1;
    for (auto& l : trace) std::sscanf(l.what.c_str(), "bonus win menu %d gems", &gems);
    ASSERT_GT(gems, 0) << "gems lie on the bonus level's path";

    const std::vector<Expect> cases = {
        // A bonus level readies its rewarded ad as it loads.
        {2, 0.5, Design("Monetization:RewardedAd:BonusLevel:Request")},
        {2, 0.5, Design("Monetization:RewardedAd:BonusLevel:Load")},
        {5, 0.1, Progression("Start", "Bonus_0001")},
        {5, 0.1, Publisher("Start;Bonus_0001;")},
        {wins[0], 0.1, Progression("Complete", "Bonus_0001")},
        {wins[0], 0.1, Publisher("Complete;Bonus_0001;;-1")},
        {19.6, 0.1, Design("Monetization:RewardedAd:BonusLevel:Start")},
        {19.6, 0.1, Design("Monetization:RewardedAd:BonusLevel:Finish")},
        {19.6,
         0.1,
         {{"kind", "resource"},
          {"flow", "Source"},
          {"currency", "Gem"},
          {"amount", 4.0 * gems},
          {"itemType", "Default"},
          {"itemId", "BonusAd"}}},
        // A challenge readies its second chance; it is reported as a challenge.
        {24, 0.5, Design("Monetization:RewardedAd:ChallengeSecondChance:Request")},
        {24, 0.5, Design("Monetization:RewardedAd:ChallengeSecondChance:Load")},
        {27, 0.1, Progression("Start", "Challenge_0001")},
        {27, 0.1, Publisher("Start;Challenge_0001;")},
        {28, 0.1, Progression("Complete", "Challenge_0001")},
        {28, 0.1, Publisher("Complete;Challenge_0001;;-1")},
    };
    CheckAll(JsonLines(data / "analytics.jsonl"), cases);
}

TEST(AnalyticsCatalogue, TheWinMenusInstagramOfferReportsTheVisitAndItsGems) {
    WalkableContent content;
    // Level 5 shows the rate offer first; once it is closed the level is walked to its end.
    const std::string start =
        "1.683 console level 5\n5.366 click RateOffer/Box/CloseButton\n"
        "5.766 tap 540 900\n";
    const std::vector<std::string> noAds = {"--config", "AppConfig.ads=false"};
    TempDir probeData;
    auto probeArgs = noAds;
    probeArgs.insert(probeArgs.end(), {"--run-for", "40", "--trace"});
    auto probe = RunGetaway(probeData, probeArgs, start, content.Env());
    auto wins = TimesOf(Trace(probe.err), "event Events.Progression.Win");
    ASSERT_EQ(wins.size(), 1u) << probe.err;
    const double offer = wins[0] + 1.6;

    TempDir data;
    auto args = noAds;
    args.insert(args.end(), {"--run-for", std::to_string(offer + 1)});
    auto r = RunGetaway(data, args, start + At(offer, "click WinMenu/InstagramOffer/Offer"),
                        content.Env());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    CheckAll(JsonLines(data / "analytics.jsonl"), {{5.766, 0.1, Progression("Start", "Level_0005")},
                                                   {offer, 0.1, Design("Social:Instagram")},
                                                   {offer,
                                                    0.5,
                                                    {{"kind", "resource"},
                                                     {"flow", "Source"},
                                                     {"currency", "Gem"},
                                                     {"amount", 50.0},
                                                     {"itemType", "Default"},
                                                     {"itemId", "Social"}}}});
}
