// Advertising driven through the real game with the scripted ad provider: interstitial
// pacing, rewarded ads and their messages, the skip-level button and the second chance, the
// remote switch, and the analytics each path reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/ui_support.h"

using namespace uicli;

namespace {

const char* TAP_WORLD = "tap 540 900";  // the middle of the street, clear of every button
// Ads are set up by the loading queue; the first Init follows (it moves with every step the
// boot scene queues).
constexpr double ADS_INIT = 0.633;
// Scripts schedule their commands in seconds from this moment, so anything that changes the steps
// queued at boot shifts all the taps and clicks below relative to the scene they aim at.
constexpr double FIRST_INIT = 1.317;
// Both bounds at 50 keep a bonus level out of the few levels a test plays. Tests that want one set
// both bounds to 1 instead, which brings it after the first win.
const std::vector<std::string> NO_BONUS = {"--config", "ProgressionConfig.minLevelsPerBonus=50",
                                           "--config", "ProgressionConfig.maxLevelsPerBonus=50"};

// What one game run leaves behind: the process result, the trace parsed from stderr, the UI dumps
// parsed from stdout and the analytics events. Trace lines about ads are stored without their "ad
// " prefix, so searches through this type must leave it out too.
struct AdRun {
    testsupport::ProcessResult r;
    std::vector<TraceLine> trace;
    std::vector<UiDump> dumps;
    std::vector<nlohmann::json> analytics;

    // Line breaks become spaces, so an expected text need not know where the box wraps. A dump
    // index that does not exist throws from at() and fails the test instead of reading past the
    // end.
    std::string Message(size_t dump) const {
        std::string m = dumps.at(dump).Text("MessageBox/Box/Text");
        std::replace(m.begin(), m.end(), '\n', ' ');
        return m;
    }
    std::vector<double> Times(const std::string& what) const { return TimesOf(trace, what); }
    int Count(const std::string& what) const { return static_cast<int>(Times(what).size()); }
    // Trace lines beginning with `prefix`, without their time.
    std::vector<std::string> Starting(const std::string& prefix) const {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. Order and repeats are kept, which lets tests index the result as a sequence
        // of requests.
        std::vector<std::string> out;
        for (auto& l : trace)
            if (l.what.rfind(prefix, 0) == 0) out.push_back(l.what);
        return out;
    }
    // Counts design events whose id matches exactly. The defaults passed to value() let events
    // without a kind or an id go by uncounted instead of throwing.
    int Design(const std::string& id) const {
        return static_cast<int>(std::count_if(analytics.begin(), analytics.end(), [&](auto& j) {
            return j.value("kind", "") == "design" && j.value("id", "") == id;
        }));
    }
};

// Runs the game once in its own temporary directory and collects everything the tests look at. The
// ad script takes effect only with the "scripted" provider; for "demo" and "game" the argument is
// ignored. An empty script still produces a file, so such a run uses the scripted provider's
// default answers.
AdRun Play(const std::string& adScript, const std::string& script, double runFor,
           std::vector<std::string> extra = {}, const std::string& provider = "scripted") {
    TempDir data;
    std::vector<std::string> args = {"--run-for", std::to_string(runFor), "--trace", "--config",
                                     "AdConfig.provider=" + provider};
    if (provider == "scripted") {
        testsupport::WriteText(data / "ads.txt", adScript);
        args.push_back("--config");
        args.push_back("AdConfig.script=" + (data / "ads.txt").string());
    }
    // The pacing's mechanics without its rules for players, unless a test sets them.
    args.insert(args.end(), NO_PACING.begin(), NO_PACING.end());
    // The test's own settings go in after NO_PACING, because a test that wants one pacing rule
    // names a field that NO_PACING has already set.
    args.insert(args.end(), extra.begin(), extra.end());
    AdRun run;
    run.r = RunGetaway(data, args, script);
    run.trace = Trace(run.r.err);
    // Ad lines are compared without their "ad " prefix.
    for (auto& l : run.trace)
        if (l.what.rfind("ad ", 0) == 0) l.what.erase(0, 3);
    run.dumps = Dumps(run.r.out);
    // The analytics come from a file in the temporary directory, so they have to be read before
    // `data` goes out of scope at the return.
    run.analytics = JsonLines(data / "analytics.jsonl");
    return run;
}

// A level started and won `count` times in a row, from the first Init.
std::string PlayLevels(int count, double from = FIRST_INIT) {
    // Each level takes 1.7 s: a tap 0.6 s after the scene start, a win 0.5 s later, then 1.2 s
    // until the next tap. From FIRST_INIT the taps fall at 1.917, 3.617 and 5.317, and the wins at
    // 2.417, 4.117 and 5.817.
    std::string s;
    for (int k = 0; k < count; ++k) {
        double t = from + 0.6 + 1.7 * k;
        s += At(t, TAP_WORLD) + At(t + 0.5, "console win");
    }
    return s;
}

}  // namespace

// Each case compares the whole ordered list of interstitials shown, so a missing, an extra or a
// swapped one fails alike.
TEST(AdPacing, InterstitialsFollowTheTable) {
    struct Case {
        const char* name;
        std::string adScript;
        std::vector<std::string> extra;
        std::string script;
        double runFor;
        std::vector<std::string> shown;  // "show interstitial ..." lines in order
    };
    // Two wins without a tap before them, at 1.917 and 3.617: scenes change, but no level is ever
    // started, so no scene start follows a played level.
    const std::string noStart =
        At(FIRST_INIT + 0.6, "console win") + At(FIRST_INIT + 2.3, "console win");
    // In the last case the second level is played from 5.0, so its win at 6.1 comes after the load
    // pass at 0.633 + 5 = 5.633. Played straight after the first, it would reach its scene start
    // before the video zone had been asked to load.
    const Case cases[] = {
        // The second scene start finds none loaded yet: loads are 5 s apart; the fourth
        // level's scene start is the rate offer's.
        {"after a played level, whenever one is loaded",
         "",
         NO_BONUS,
         PlayLevels(3),
         7.5,
         {"show interstitial interstitial (count 1)"}},
        {"the first scene and scenes without a Start show nothing", "", NO_BONUS, noStart, 5, {}},
        {"no interstitial before a bonus level",
         "",
         {"--config", "ProgressionConfig.minLevelsPerBonus=1", "--config",
          "ProgressionConfig.maxLevelsPerBonus=1"},
         PlayLevels(1),
         4,
         {}},
        {"less aggressive: none at all",
         "policy aggressive false\n",
         NO_BONUS,
         PlayLevels(3),
         7.5,
         {}},
        // Static first, then a video, with the next load only after the 5 s pause.
        {"static and video alternate",
         "policy multiple-interstitial-zones true\n",
         NO_BONUS,
         PlayLevels(1) + PlayLevels(1, 5.0),
         15,
         {"show interstitial interstitial (count 1)",
          "show interstitial interstitial-video (count 2)"}},
    };
    // An ASSERT that fails in this loop leaves the whole test, so the cases after it do not run;
    // the EXPECT checks let the loop go on. The scoped trace names the case in either message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdRun run = Play(c.adScript, c.script, c.runFor, c.extra);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        EXPECT_EQ(run.Starting("show interstitial"), c.shown);
        // Analytics must report one Start for each interstitial shown, and none in the cases that
        // show nothing.
        EXPECT_EQ(run.Design("Monetization:InterstitialAd:Start"),
                  static_cast<int>(c.shown.size()));
    }
}

// No level is played; only the loading loop runs. The 32 s leave room for another 5 s pass after
// the latest accepted banner request at 25.1, so a repeated request would be seen.
TEST(AdPacing, LessAggressiveModeWaitsForTheBannerAndNeverLoadsAnInterstitial) {
    AdRun run = Play("policy aggressive false\npolicy non-aggressive-delay 20\n", "", 32);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(run.Count("load interstitial interstitial"), 0);
    auto banner = run.Times("load banner banner");
    ASSERT_EQ(banner.size(), 1u) << "asked once, after the delay, and shown";
    EXPECT_GT(banner[0], 20.0);
    EXPECT_LT(banner[0], 25.1) << "at the first 5 s pass after the delay";
}

// The tries fall at 0.633, 5.633, 10.633, 15.633 and 20.633. The fifth failure uses up the zone,
// so the pass at 25.633 asks the video zone, and the dump at 27 s catches the state after that
// load. The single script line keeps answering all five tries, and it applies to the static zone
// alone.
TEST(AdPacing, FiveFailedLoadsInOneZoneSwitchToTheOtherAndCountASkip) {
    AdRun run = Play("policy multiple-interstitial-zones true\ninterstitial load fail TRY_LATER\n",
                     "27 dump-ui\n", 27.5);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    // Five tries of the static zone, 5 s apart, then the video zone.
    auto loads = run.Starting("load interstitial");
    // The loop and the check below index up to the sixth load, so a shorter list has to stop the
    // test here.
    ASSERT_GE(loads.size(), 6u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(loads[k], "load interstitial interstitial") << k;
    EXPECT_EQ(loads[5], "load interstitial interstitial-video");
    EXPECT_EQ(run.Count("skip interstitial 1 (skips 1)"), 1);
    auto t = run.Times("load interstitial interstitial-video");
    ASSERT_FALSE(t.empty());
    EXPECT_NEAR(t[0], ADS_INIT + 25, 0.05);
    ASSERT_EQ(run.dumps.size(), 1u);
    // The video zone has loaded (ready=1), its tries start again from 0, and the one skip stays
    // counted after the switch.
    EXPECT_TRUE(run.r.out.find("ad interstitial zone=interstitial-video ready=1 loading=0 count=0 "
                               "skips=1 tries=0") != std::string::npos)
        << run.r.out;
}

// The first request throws or gets no answer and the second is answered normally, so a second
// request in the trace proves that the loop survived. A throw costs the same 5 s pause as a
// reported failure, while silence is given 20 s before the slot is asked again.
TEST(AdPacing, ALoadThatThrowsOrNeverAnswersDoesNotStopInterstitialsOrTheBanner) {
    struct Case {
        const char* name;
        std::string adScript;
        const char* again;
        double after;
    };
    // Script lines for the same zone and request are used up in order, one per request. The first
    // line therefore spoils the first attempt and the second line answers the retry.
    const Case cases[] = {
        {"interstitial throws", "interstitial load throw\ninterstitial load ok\n",
         "load interstitial interstitial", 5.0},
        {"interstitial never answers", "interstitial load never\ninterstitial load ok\n",
         "load interstitial interstitial", 20.0},
        {"banner throws", "banner show throw\nbanner show ok\n", "load banner banner", 5.0},
        {"banner never answers", "banner show never\nbanner show ok\n", "load banner banner", 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 28 s cover the slowest case, whose second request is due near 0.633 + 20 = 20.633.
        AdRun run = Play(c.adScript, "", 28);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        auto t = run.Times(c.again);
        ASSERT_GE(t.size(), 2u) << run.r.err;
        EXPECT_NEAR(t[1] - t[0], c.after, 0.1);
    }
}

// Requests and successful shows are counted apart: a failed banner adds to the "load" times but
// not to the "shown" count.
TEST(AdPacing, TheBannerIsShownOnceUnlessTheProviderAsksForRefreshes) {
    struct Case {
        const char* name;
        std::string adScript;
        std::vector<double> loads;
        int shown;
    };
    // In the refresh case the banner is requested at 0.633, the pass at 5.633 sees it shown, and
    // the 10 s interval ends at 15.633. The next refresh would come at 25.633, after the 24 s run,
    // so exactly two are expected. In the offline case the passes at 0.633 and 5.633 fail, and the
    // one at 10.633 is the first after second 6.
    const Case cases[] = {
        {"shown once and left alone", "", {ADS_INIT}, 1},
        {"refreshed every interval, from the pass after it was shown",
         "policy manual-banner-refresh true\npolicy banner-refresh-interval 10\n",
         {ADS_INIT, ADS_INIT + 5 + 10},
         2},
        // Failures are tried again after the 5 s pause.
        {"failed, then shown",
         "banner show fail NO_INTERNET\nbanner show fail TRY_LATER\nbanner show ok\n",
         {ADS_INIT, ADS_INIT + 5, ADS_INIT + 10},
         1},
        {"offline for a while", "offline until 6\n", {ADS_INIT, ADS_INIT + 5, ADS_INIT + 10}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdRun run = Play(c.adScript, "", 24);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        auto loads = run.Times("load banner banner");
        // The sizes must be equal before the times are compared pair by pair. This also catches
        // needless requests, as the run goes on through the passes at 15.633 and 20.633.
        ASSERT_EQ(loads.size(), c.loads.size());
        for (size_t k = 0; k < loads.size(); ++k) EXPECT_NEAR(loads[k], c.loads[k], 0.05) << k;
        EXPECT_EQ(run.Count("shown banner banner"), c.shown);
    }
}

// With both bounds at 1 the second level is the bonus level. Its ad should be requested between
// the first Init and the second, with 0.05 s allowed past the second for a load made as that scene
// starts.
TEST(AdRewarded, TheBonusLevelZoneLoadsOnlyAroundABonusLevel) {
    // A bonus level follows the first win.
    AdRun run = Play("", PlayLevels(2), 6,
                     {"--config", "ProgressionConfig.minLevelsPerBonus=1", "--config",
                      "ProgressionConfig.maxLevelsPerBonus=1"});
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    auto loads = run.Times("load rewarded bonus-level");
    auto levels = run.Starting("level Levels/");
    auto inits = run.Times("event Events.Core.Init");
    ASSERT_GE(inits.size(), 2u);
    ASSERT_FALSE(loads.empty());
    EXPECT_GT(loads[0], inits[0]) << "nothing before the bonus level";
    EXPECT_LE(loads[0], inits[1] + 0.05) << "loaded as the bonus level comes";
    // One move to READY over the whole run means the zone is not loaded again for nothing once its
    // ad is there.
    EXPECT_EQ(run.Count("zone bonus-level LOADING -> READY"), 1);
}

// All cases share one script: the level starts at 1.917, the skip button is pressed at 2.517, and
// dumps follow 1 s and 12 s later. The first dump falls inside a wait if there is one; the second
// comes after the 10 s limit on waiting, when the result must be settled.
TEST(AdRewarded, ShowFlowsEndAsThePlayerSees) {
    // The skip button is offered while waiting is allowed, so a press can meet a zone that
    // is not ready yet.
    const std::string waitOk = "policy user-waiting-ok true\n";
    const double press = FIRST_INIT + 1.2;
    struct Case {
        const char* name;
        std::string adScript;
        int skips;            // SkipLevel events
        const char* message;  // the message box text afterwards, or nullptr
        double waitedFor;     // seconds between the wait overlay and its end; -1 none
    };
    // The two cases that wait need the waiting policy, since without it the button is not offered
    // for a zone that is not ready. The last two cases answer a show twice, and only the first
    // answer may count.
    const Case cases[] = {
        {"ready: shown in the same frame", "skip-level load ok\n", 1, nullptr, -1},
        {"ready after 3 s: wait overlay, then shown",
         waitOk + "skip-level load never\nskip-level load ok after 3\n", 1, nullptr, 3.0},
        {"never ready: try again later", waitOk + "skip-level load never\n", 0,
         "Please try again later", -1},
        {"closed early: watch completely", "skip-level show incomplete\n", 0,
         "Please watch the ad completely", -1},
        {"a late second callback changes nothing", "skip-level show reward then failure after 1\n",
         1, nullptr, -1},
        {"a duplicate callback rewards once", "skip-level show reward then reward\n", 1, nullptr,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = At(FIRST_INIT + 0.6, TAP_WORLD) + At(press, "click InGameMenu/SkipButton") +
                        At(press + 1, "dump-ui") + At(press + 12, "dump-ui");
        AdRun run = Play(c.adScript, s, press + 12.5, NO_BONUS);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        EXPECT_EQ(run.Count("event Events.Progression.SkipLevel"), c.skips);
        auto shown = run.Times("show rewarded skip-level");
        auto requested = run.Times("request rewarded skip-level");
        // One press makes one request whatever the ad does next. The checks below read the first
        // element, so the count is settled here.
        ASSERT_EQ(requested.size(), 1u);
        auto wait = run.Times("wait rewarded skip-level");
        auto over = run.Times("wait over rewarded skip-level");
        // Neither a wait nor a message means the ad was ready at the press. Request and show then
        // carry the same frame time, which is why the comparison is exact and not within a
        // tolerance.
        if (c.waitedFor < 0 && !c.message) {
            EXPECT_TRUE(wait.empty());
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_DOUBLE_EQ(shown[0], requested[0]) << "shown in the frame of the press";
        }
        // When the ad becomes ready during the wait, the overlay ends and the ad opens in one
        // frame, so these two times must be equal as well.
        if (c.waitedFor > 0) {
            ASSERT_EQ(wait.size(), 1u);
            ASSERT_EQ(over.size(), 1u);
            EXPECT_NEAR(over[0] - wait[0], c.waitedFor, 0.05);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_DOUBLE_EQ(shown[0], over[0]);
        }
        ASSERT_EQ(run.dumps.size(), 2u);
        // The player sees the wait overlay exactly while the ad is awaited.
        const bool waits = c.waitedFor > 0 || std::string(c.name).rfind("never", 0) == 0;
        EXPECT_EQ(run.dumps[0].Has("WaitOverlay"), waits);
        EXPECT_FALSE(run.dumps[1].Has("WaitOverlay"));
        if (c.message) {
            EXPECT_EQ(run.Message(1), c.message);
        } else {
            EXPECT_FALSE(run.dumps[1].Has("MessageBox"));
        }
        // Start is expected once even in the case where the ad never gets ready, so it follows the
        // press and not the opening of an ad. Finish goes with the reward, so it equals the number
        // of skips.
        EXPECT_EQ(run.Design("Monetization:RewardedAd:SkipLevel:Start"), 1);
        EXPECT_EQ(run.Design("Monetization:RewardedAd:SkipLevel:Finish"), c.skips);
        EXPECT_GE(run.Design("Monetization:RewardedAd:SkipLevel:Request"), 1);
    }
}

// The press comes at 2.517 and the wait gives up at 12.517. The run goes on 5 s longer, so a
// second timeout or a late show would still turn up in the trace.
TEST(AdRewarded, NeverReadyFailsOnceAfterTenSeconds) {
    const double press = FIRST_INIT + 1.2;
    AdRun run = Play("policy user-waiting-ok true\nskip-level load never\n",
                     At(FIRST_INIT + 0.6, TAP_WORLD) + At(press, "click InGameMenu/SkipButton"),
                     press + 15);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    auto timeout = run.Times("timeout rewarded skip-level wait");
    ASSERT_EQ(timeout.size(), 1u);
    EXPECT_NEAR(timeout[0] - press, 10.0, 0.05);
    EXPECT_EQ(run.Count("event Events.Progression.SkipLevel"), 0);
    EXPECT_EQ(run.Count("show rewarded skip-level"), 0);
}

// A rewarded zone pauses 5.5 s after a failed load, not the 5 s of the interstitial and banner
// passes. The 8 s run has room for the retry, and exactly two loads show that nothing is requested
// once the zone is ready.
TEST(AdRewarded, AFailedLoadIsTriedAgainAfterTheZonePause) {
    AdRun run = Play("skip-level load fail NO_INTERNET\nskip-level load ok\n", "", 8);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    auto loads = run.Times("load rewarded skip-level");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NEAR(loads[1] - loads[0], 5.5, 0.05);
    EXPECT_EQ(run.Count("failed rewarded skip-level NO_INTERNET"), 1);
    EXPECT_EQ(run.Count("zone skip-level LOADING -> READY"), 1);
}

// The ad opens at 5.517 and answers at 6.517; the second press at 5.817 falls between the two. It
// must be logged as ignored and must lead to no second request, revive or Finish event.
TEST(AdRewarded, APressWhileTheAdIsUnderWayPaysNothingMore) {
    // The second chance stays on screen while its ad plays; a second press is ignored.
    const double fail = FIRST_INIT + 1.2;
    std::string s = At(FIRST_INIT + 0.6, TAP_WORLD) + At(fail, "console fail") +
                    At(fail + 3, "click FailMenu/SecondChance") +
                    At(fail + 3.3, "click FailMenu/SecondChance");
    AdRun run = Play("second-chance show reward after 1\n", s, fail + 6, NO_BONUS);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(run.Count("request rewarded second-chance"), 1);
    EXPECT_EQ(run.Count("ignored rewarded second-chance press (already showing)"), 1);
    EXPECT_EQ(run.Count("event Events.Progression.Revive"), 1);
    EXPECT_EQ(run.Design("Monetization:RewardedAd:SecondChance:Finish"), 1);
}

// The waiting policy would offer the skip button even for an ad that is not ready, so its absence
// here comes from the switch and not from an empty zone. 12 s are long enough for two further 5 s
// passes to load something if the loop were running.
TEST(AdRewarded, AdsOffLoadsAndShowsNothing) {
    AdRun run = Play("policy user-waiting-ok true\n",
                     At(FIRST_INIT + 0.6, TAP_WORLD) + At(FIRST_INIT + 1.2, "dump-ui"), 12,
                     {"--config", "AppConfig.ads=false"});
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_TRUE(run.Starting("load ").empty());
    EXPECT_TRUE(run.Starting("ad scripted").empty());
    ASSERT_EQ(run.dumps.size(), 1u);
    EXPECT_FALSE(run.dumps[0].Has("InGameMenu/SkipButton"));
}

// The two rewards are used in one level: the revive puts the player back in play, and only then is
// the skip button there to press.
TEST(AdSkipAndRevive, SkipLevelAndSecondChanceWorkWithTheScriptedProvider) {
    const double fail = FIRST_INIT + 1.2;
    std::string s = At(FIRST_INIT + 0.6, TAP_WORLD) + At(fail, "console fail") +
                    At(fail + 3, "click FailMenu/SecondChance") + At(fail + 3.5, "dump-ui") +
                    At(fail + 4, "click InGameMenu/SkipButton");
    AdRun run = Play("", s, fail + 6, NO_BONUS);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(run.Count("event Events.Progression.Revive"), 1);
    ASSERT_EQ(run.dumps.size(), 1u);
    EXPECT_TRUE(run.dumps[0].Has("InGameMenu/SkipButton")) << "playing again after the revive";
    EXPECT_EQ(run.Count("event Events.Progression.SkipLevel"), 1);
    // The script never wins the level by a command, so this one Win comes from the skip, which
    // counts as winning as well as skipping.
    EXPECT_EQ(run.Count("event Events.Progression.Win"), 1);
}

// The house ads are worked through their own buttons, as a player would. The second chance is
// pressed twice, closed early the first time and watched the second, so one revive and one Finish
// event prove that only the watched ad paid.
TEST(AdSkipAndRevive, TheDemoProviderShowsItsAdsAndPaysOnlyForAWatchedOne) {
    const double fail = FIRST_INIT + 1.2;
    std::string s =
        At(FIRST_INIT + 0.6, TAP_WORLD) + At(fail, "console fail") +
        At(fail + 3, "click FailMenu/SecondChance") + At(fail + 4.5, "dump-ui") +
        // Closed early: no revive.
        At(fail + 4.6, "click DemoAd/Rewarded/CloseButton") + At(fail + 5, "dump-ui") +
        At(fail + 5.5, "click MessageBox/Box/OkButton") +
        At(fail + 6, "click FailMenu/SecondChance") +
        // Watched to the end: revived, and the level goes on.
        At(fail + 11.5, "dump-ui") + At(fail + 11.6, "click DemoAd/Rewarded/CloseButton") +
        At(fail + 12.2, "dump-ui") + At(fail + 12.5, "click InGameMenu/SkipButton") +
        At(fail + 18, "click DemoAd/Rewarded/CloseButton") +
        // The next scene start follows a played level: the house interstitial.
        At(fail + 19.0, "dump-ui") +
        // The ad takes the touch: the next level does not start behind it.
        At(fail + 19.1, TAP_WORLD) + At(fail + 21.0, "dump-ui") +
        At(fail + 21.1, "click DemoAd/Interstitial/CloseButton") + At(fail + 21.5, "dump-ui");
    AdRun run = Play("", s, fail + 22, NO_BONUS, "demo");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    // The dumps in order: the countdown, the message after the early close, the finished
    // countdown, play after the revive, the interstitial without its close button, the same with
    // it, and the scene after it closed.
    ASSERT_EQ(run.dumps.size(), 7u);
    // Taken 1.5 s after the press: 3.5 s of the 5 s countdown are left, and the text rounds up to
    // 4.
    EXPECT_EQ(run.dumps[0].Text("DemoAd/Rewarded/Countdown"), "Reward in 4");
    // The close button takes input during the countdown as well, which is what makes closing early
    // possible.
    EXPECT_TRUE(run.dumps[0].At("DemoAd/Rewarded/CloseButton").input);
    EXPECT_EQ(run.Message(1), "Please watch the ad completely");
    EXPECT_EQ(run.dumps[2].Text("DemoAd/Rewarded/Countdown"), "Reward earned");
    EXPECT_FALSE(run.dumps[3].Has("DemoAd/Rewarded"));
    EXPECT_TRUE(run.dumps[3].Has("InGameMenu/SkipButton")) << "playing again after the revive";
    EXPECT_EQ(run.Count("event Events.Progression.Revive"), 1);
    EXPECT_EQ(run.Count("event Events.Progression.SkipLevel"), 1);
    EXPECT_TRUE(run.dumps[4].Has("DemoAd/Interstitial"));
    EXPECT_FALSE(run.dumps[4].Has("DemoAd/Interstitial/CloseButton")) << "not before 2 s";
    EXPECT_TRUE(run.dumps[5].At("DemoAd/Interstitial/CloseButton").input);
    EXPECT_FALSE(run.dumps[6].Has("DemoAd/Interstitial"));
    EXPECT_TRUE(run.dumps[6].Has("DemoAd/Banner")) << "the banner strip is back";
    EXPECT_EQ(run.Design("Monetization:RewardedAd:SecondChance:Finish"), 1);
    EXPECT_EQ(run.Design("Monetization:RewardedAd:SkipLevel:Finish"), 1);
    EXPECT_EQ(run.Design("Monetization:InterstitialAd:Start"), 1);
    // Neither the revive nor the tap on the interstitial raises another Start. If the ad let that
    // tap through to the street, the next level would begin and this would be 2.
    EXPECT_EQ(run.Count("event Events.Progression.Start"), 1);
}

// The level is dumped at 2.517 and failed 0.1 s later, so the first dump still shows it in play.
// Both menus are checked for first: without that, a missing button could merely mean a missing
// menu.
TEST(AdSkipAndRevive, TheGameBindingOffersNeitherButton) {
    const double fail = FIRST_INIT + 1.3;
    AdRun run = Play("",
                     At(FIRST_INIT + 0.6, TAP_WORLD) + At(FIRST_INIT + 1.2, "dump-ui") +
                         At(fail, "console fail") + At(fail + 1, "dump-ui"),
                     fail + 1.5, NO_BONUS, "game");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_TRUE(run.dumps[0].Has("InGameMenu"));
    EXPECT_FALSE(run.dumps[0].Has("InGameMenu/SkipButton"));
    EXPECT_TRUE(run.dumps[1].Has("FailMenu"));
    EXPECT_FALSE(run.dumps[1].Has("FailMenu/SecondChance"));
    // The two zones differ in the printed ad state: skip-level is listed but untracked, while
    // second-chance must not be listed at all.
    EXPECT_TRUE(run.r.out.find("ad zone skip-level untracked") != std::string::npos);
    EXPECT_TRUE(run.r.out.find("ad zone second-chance") == std::string::npos)
        << "registered by nobody";
}

// The game is run directly and not through Play, because the saves are inspected in the data
// directory afterwards. The trace therefore keeps the "ad " prefix that Play removes.
TEST(AdRemoteSwitch, UnlimitedAdsQuitTheGameWithItsSavesWritten) {
    TempDir data;
    auto r = RunGetaway(
        data, {"--run-for", "5", "--trace", "--config", "RemoteConfigDefaults.ad_max=unlimited"},
        "3 dump-ui\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto trace = Trace(r.err);
    auto quit = TimesOf(trace, "ad kill switch");
    ASSERT_EQ(quit.size(), 1u) << r.err;
    auto loaded = TimesOf(trace, "loading done");
    ASSERT_FALSE(loaded.empty());
    // The switch may act only once loading is done, and then within 0.05 s. A dump planned for
    // second 3 must never be printed, and exit code 0 shows that this counts as an ordinary end of
    // the game.
    EXPECT_GE(quit[0], loaded.front()) << "after the loading queue";
    EXPECT_LT(quit[0], loaded.front() + 0.05) << "as soon as the value is delivered";
    EXPECT_EQ(r.out.find("dump-ui"), std::string::npos) << "the game quit at once";
    EXPECT_TRUE(std::filesystem::exists(data / "Saves/progress.bin"));
    EXPECT_GT(std::filesystem::file_size(data / "Saves/progress.bin"), 0u);
}

// The remote value is the same "unlimited" as in the test before, but the provider's policy turns
// the switch off. The dump at 2.5 s comes after loading, so its presence shows that the game
// outlived the moment at which it would have quit.
TEST(AdRemoteSwitch, OtherValuesOrAProviderWithoutTheSwitchDoNothing) {
    AdRun run = Play("policy kill-switch false\n", "2.5 dump-ui\n", 3,
                     {"--config", "RemoteConfigDefaults.ad_max=unlimited"});
    EXPECT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(run.Count("kill switch"), 0);
    EXPECT_EQ(run.dumps.size(), 1u) << "still running";
}

TEST(AdScriptFile, BadScriptsAndProvidersAreRefusedAtStartNamingFileAndLine) {
    struct Case {
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"skip-levl load ok\n", ":1: unknown zone \"skip-levl\""},
        {"# fine\nskip-level load maybe\n", ":2: unknown outcome \"maybe\" for skip-level load"},
        {"skip-level show ok\n", ":1: unknown outcome \"ok\" for skip-level show"},
        {"interstitial load fail SOMETIMES\n", ":1: \"fail\" expects NO_INTERNET"},
        {"skip-level load ok after -1\n", ":1: \"after\" expects seconds"},
        {"banner load ok\n", ":1: the banner is only shown"},
        {"interstitial load ok then ok\n", ":1: \"then\" is only for rewarded shows"},
        {"policy sometimes true\n", ":1: unknown policy \"sometimes\""},
        {"offline tomorrow\n", ":1: expected \"offline\" or \"offline until SECONDS\""},
        {"skip-level fetch ok\n", ":1: unknown request \"fetch\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir data;
        testsupport::WriteText(data / "ads.txt", c.text);
        auto r = RunGetaway(data, {"--run-for", "2", "--config", "AdConfig.provider=scripted",
                                   "--config", "AdConfig.script=" + (data / "ads.txt").string()});
        EXPECT_EQ(r.exitCode, 1);
        // The expected text starts with the colon and line number, so joining it to the path
        // checks file, line and reason as one unbroken string.
        EXPECT_NE(r.err.find((data / "ads.txt").string() + c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(data / "Saves")) << "nothing ran";
    }
    TempDir data;
    auto r = RunGetaway(data, {"--run-for", "2", "--config", "AdConfig.provider=house"});
    EXPECT_EQ(r.exitCode, 1);
    // The providers named are the ones registered: the framework's two and the game's.
    EXPECT_NE(r.err.find("unknown ad provider \"house\" (expected demo, game or scripted)"),
              std::string::npos)
        << r.err;
    // Pacing values are checked at start as well: a negative number of seconds is refused with the
    // name of the field.
    TempDir paced;
    r = RunGetaway(paced, {"--run-for", "2", "--config", "AdConfig.interstitialAfterRewarded=-5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("field interstitialAfterRewarded: cannot be negative"), std::string::npos)
        << r.err;
}

namespace {
// The pacing rules one at a time: every other rule is off.
std::vector<std::string> Pacing(const std::string& field, const std::string& value,
                                std::vector<std::string> more = {}) {
    // Play puts these after NO_PACING, so the one field named here is switched on while the other
    // rules stay off. Anything in `more` comes last.
    std::vector<std::string> args = NO_BONUS;
    args.insert(args.end(), {"--config", "AdConfig." + field + "=" + value});
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

}  // namespace

// A rule is recognised by the reason logged when it first holds an interstitial back. The runs
// last 9 s, far less than the 5 minutes or 90 s those rules ask for, so neither can expire before
// the scene starts they should hold.
TEST(AdPacing, EachRuleForPlayersHoldsTheInterstitialAndTheRemoteConfigurationOverridesIt) {
    const double fail = FIRST_INIT + 1.2;
    // A level failed and restarted, then one won: two scene starts after played levels.
    const std::string failThenWin = At(FIRST_INIT + 0.6, TAP_WORLD) + At(fail, "console fail") +
                                    At(fail + 1.5, "click FailMenu/DeclineButton") +
                                    PlayLevels(1, fail + 3.0);
    const std::string skipThenWin = At(FIRST_INIT + 0.6, TAP_WORLD) +
                                    At(FIRST_INIT + 1.2, "click InGameMenu/SkipButton") +
                                    PlayLevels(1, FIRST_INIT + 3.0);
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string script;
        const char* held;  // the "hold interstitial: ..." reason at the first chance
    };
    // In the last case the asset's value is 0, which by itself would leave the rule off. A hold
    // for "first levels" can then only come from the remote value of 3.
    const Case cases[] = {
        {"the first levels", Pacing("interstitialFirstLevels", "3"), PlayLevels(2), "first levels"},
        {"the first minutes of an installation", Pacing("interstitialFirstMinutes", "5"),
         PlayLevels(2), "first minutes"},
        {"after a failure of a first level", Pacing("interstitialNoneAfterFailUpTo", "10"),
         failThenWin, "after a failure of a first level"},
        {"after a rewarded ad", Pacing("interstitialAfterRewarded", "90"), skipThenWin,
         "after a rewarded ad"},
        {"the remote configuration over the asset",
         Pacing("interstitialFirstLevels", "0",
                {"--config", "RemoteConfigDefaults.ad_interstitial_first_levels=3"}),
         PlayLevels(2), "first levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdRun run = Play("", c.script, 9, c.extra);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        auto held = run.Starting("hold interstitial: ");
        ASSERT_FALSE(held.empty()) << run.r.err;
        EXPECT_EQ(held[0], std::string("hold interstitial: ") + c.held);
        // None before that first chance.
        auto heldAt = run.Times(held[0]);
        for (double shown : run.Times("show interstitial interstitial"))
            EXPECT_GT(shown, heldAt[0]);
    }
}

// The same three levels bring one interstitial with the scripted provider. With this provider
// there must be no show, no load and no Request or Start event, so analytics do not report ads
// that had no chance to appear.
TEST(AdPacing, TheGameBindingLoadsAndReportsNoInterstitialItNeverShows) {
    AdRun game = Play("", PlayLevels(3), 8, NO_BONUS, "game");
    ASSERT_EQ(game.r.exitCode, 0) << game.r.err;
    EXPECT_TRUE(game.Starting("show interstitial").empty());
    EXPECT_TRUE(game.Starting("load interstitial").empty()) << "nothing loaded nobody could see";
    EXPECT_EQ(game.Design("Monetization:InterstitialAd:Start"), 0);
    EXPECT_EQ(game.Design("Monetization:InterstitialAd:Request"), 0);
}

// The script is built in three runs, because each later command depends on a scene start that only
// a run can tell. The first finds the second Init, the next finds the third, and the last plays it
// all. This relies on a run with the same beginning reaching those scenes at the same times.
TEST(AdPacing, NoInterstitialOverALevelInPlayAndTheBackButtonClosesOnlyWhatMayClose) {
    // The level is started 0.1 s after its scene start, before the ad's 0.3 s: the ad waits
    // for the next scene start.
    const double init2 = FIRST_INIT + 2.2;  // after the first win
    std::string s = At(FIRST_INIT + 0.6, TAP_WORLD) + At(FIRST_INIT + 1.1, "console win");
    // init2 is only an estimate, 3.517, used to make this run long enough; the time that counts is
    // read from the trace.
    AdRun probe = Play("", s, init2 + 1, NO_BONUS, "demo");
    auto inits = probe.Times("event Events.Core.Init");
    ASSERT_GE(inits.size(), 2u) << probe.r.err;
    const double second = inits[1];
    s += At(second + 0.1, TAP_WORLD) + At(second + 0.8, "console win");
    // At the third scene start the ad comes; Esc before its close button does nothing, after
    // it closes the ad.
    AdRun run = Play("", s + At(second + 3.0, "dump-ui"), second + 3.1, NO_BONUS, "demo");
    inits = run.Times("event Events.Core.Init");
    ASSERT_GE(inits.size(), 3u);
    const double third = inits[2];
    // The ad opens 0.3 s after the scene start and may be closed 2 s later, at about 2.3 s. Esc at
    // 1.0 s therefore comes too early, and Esc at 2.5 s comes after the close button has appeared.
    s += At(third + 1.0, "key escape") + At(third + 1.1, "dump-ui") +
         At(third + 2.5, "key escape") + At(third + 2.6, "dump-ui");
    run = Play("", s, third + 3, NO_BONUS, "demo");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(run.Count("wait interstitial: the level has started"), 1);
    auto starts = run.Times("event Events.Progression.Start");
    auto outcomes = run.Times("event Events.Progression.Win");
    auto shows = run.Times("show interstitial interstitial (count 1)");
    ASSERT_EQ(shows.size(), 1u);
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(outcomes.size(), 2u);
    // Start and Win number k enclose level k, so the show must lie outside both spans. The equal
    // sizes asserted above make this pairing valid.
    for (size_t k = 0; k < starts.size(); ++k)
        EXPECT_FALSE(shows[0] > starts[k] && shows[0] < outcomes[k]) << "over level " << k;
    EXPECT_GT(shows[0], third);
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_TRUE(run.dumps[0].Has("DemoAd/Interstitial")) << "it cannot be closed yet";
    EXPECT_FALSE(run.dumps[1].Has("DemoAd/Interstitial")) << "the back button closed it";
    EXPECT_EQ(run.Count("demo closed interstitial interstitial"), 1);
}

// The reward is earned when the countdown ends but paid when the ad closes. The player lingers
// past both the 10 s limit on waiting and the 20 s limit for an ad that never opens, and neither
// may cut in once the ad is on screen.
TEST(AdRewarded, AWatchedAdPaysWhenClosedAfterThirtySecondsOnItsLastScreen) {
    const double fail = FIRST_INIT + 1.2;
    struct Case {
        const char* zone;
        const char* name;    // as the analytics events name the zone
        std::string before;  // up to the press
        const char* press;
        const char* paid;  // the event the reward raises
    };
    const std::string level = At(FIRST_INIT + 0.6, TAP_WORLD);
    // The last two cases press the same button and raise the same Revive event; what differs is
    // the ad zone and the name in analytics. The challenge starts later, so its failure comes 1 s
    // later, still 2 s before the press.
    const Case cases[] = {
        {"skip-level", "SkipLevel", level, "click InGameMenu/SkipButton",
         "event Events.Progression.SkipLevel"},
        {"second-chance", "SecondChance", level + At(fail, "console fail"),
         "click FailMenu/SecondChance", "event Events.Progression.Revive"},
        {"challenge-second-chance", "ChallengeSecondChance",
         At(FIRST_INIT + 0.3, "console challenge 0") + At(FIRST_INIT + 1.5, TAP_WORLD) +
             At(fail + 1.0, "console fail"),
         "click FailMenu/SecondChance", "event Events.Progression.Revive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // At 5.517 in every case, so the countdown ends near 10.517, the dump is taken at 40.517
        // and the ad is closed at 40.717.
        const double press = fail + 3.0;
        // The countdown ends 5 s after the press; the player stays 30 s more.
        std::string s = c.before + At(press, c.press) + At(press + 35, "dump-ui") +
                        At(press + 35.2, "click DemoAd/Rewarded/CloseButton");
        AdRun run = Play("", s, press + 36, NO_BONUS, "demo");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        ASSERT_EQ(run.dumps.size(), 1u);
        EXPECT_EQ(run.dumps[0].Text("DemoAd/Rewarded/Countdown"), "Reward earned");
        EXPECT_EQ(run.Count(std::string("result rewarded ") + c.zone + " reward"), 1);
        EXPECT_TRUE(run.Starting(std::string("timeout rewarded ") + c.zone).empty());
        auto paid = run.Times(c.paid);
        ASSERT_EQ(paid.size(), 1u) << "paid exactly once";
        // Payment is tied to the close: a reward given when the countdown ran out would come about
        // 30 s earlier.
        EXPECT_NEAR(paid[0], press + 35.2, 0.1) << "as the ad closes";
        EXPECT_EQ(run.Design("Monetization:RewardedAd:" + std::string(c.name) + ":Finish"), 1);
    }
}

TEST(AdRewarded, AnAdOnScreenIsWaitedForHoweverLongItsResultTakes) {
    // The scripted ad opens at the press and answers 30 s later, past the 20 s a show that
    // never opens is given.
    const double press = FIRST_INIT + 1.2;
    // Press at 2.517, answer at 32.517, end at 34.517. The skip has to come with the answer,
    // because a scripted show has no close button to wait for.
    AdRun run = Play("skip-level show reward after 30\n",
                     At(FIRST_INIT + 0.6, TAP_WORLD) + At(press, "click InGameMenu/SkipButton"),
                     press + 32, NO_BONUS);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_TRUE(run.Starting("timeout rewarded skip-level").empty());
    EXPECT_EQ(run.Count("result rewarded skip-level reward"), 1);
    auto skips = run.Times("event Events.Progression.SkipLevel");
    ASSERT_EQ(skips.size(), 1u);
    EXPECT_NEAR(skips[0] - press, 30.0, 0.1);
}

// Counted from the press at 5.517, the show is given up after 20 s, at 25.517; the message is
// dumped at 26.517, and the reward arrives after 25 s, at 30.517. Giving up tells the player
// something but does not cancel the request, so the late reward still revives.
TEST(AdRewarded, AnAdThatNeverOpensTimesOutWithAMessageAndALateRewardIsStillPaid) {
    const double fail = FIRST_INIT + 1.2;
    std::string s = At(FIRST_INIT + 0.6, TAP_WORLD) + At(fail, "console fail") +
                    At(fail + 3, "click FailMenu/SecondChance") + At(fail + 24, "dump-ui");
    AdRun run = Play("second-chance show never then reward after 25\n", s, fail + 30, NO_BONUS);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    auto timeout = run.Times("timeout rewarded second-chance result (never opened)");
    ASSERT_EQ(timeout.size(), 1u) << run.r.err;
    EXPECT_NEAR(timeout[0] - (fail + 3), 20.0, 0.1);
    ASSERT_EQ(run.dumps.size(), 1u);
    EXPECT_EQ(run.Message(0), "Please try again later");
    auto revive = run.Times("event Events.Progression.Revive");
    ASSERT_EQ(revive.size(), 1u) << "the fail menu still waited for it";
    EXPECT_NEAR(revive[0] - (fail + 3), 25.0, 0.1);
    EXPECT_EQ(run.Count("result rewarded second-chance reward (late, paid)"), 1);
}

// A first run finds the fourth Init, the scene start after three wins. The dump comes 0.6 s after
// it, past the 0.3 s at which an interstitial would open, so it shows which of the two took the
// moment.
TEST(AdPacing, TheRateOfferTakesItsLevelWithAnInterstitialDueThere) {
    // Ads paced after every played level: level 4's scene start is still the offer's.
    AdRun probe = Play("", PlayLevels(3), 7.5, NO_BONUS);
    auto inits = probe.Times("event Events.Core.Init");
    ASSERT_GE(inits.size(), 4u) << probe.r.err;
    const double level4 = inits[3];
    AdRun run = Play("", PlayLevels(3) + At(level4 + 0.6, "dump-ui"), level4 + 1, NO_BONUS);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    ASSERT_EQ(run.dumps.size(), 1u);
    EXPECT_TRUE(run.dumps[0].Has("RateOffer/Box/RateButton"));
    EXPECT_EQ(run.Count("show interstitial interstitial (count 2)"), 0);
    EXPECT_EQ(run.Count("wait interstitial: the moment is taken"), 1);
}

// Play is not used here because it would switch the pacing off, and this test is about the shipped
// settings. The seed is fixed so that a failure can be repeated.
TEST(AdPacing, HalfAnHourOfTheBuiltInPlayerWithHouseAdsKeepsThePacingAndOpensTheChallenges) {
    TempDir data;
    testsupport::ProcessOptions o;
    o.args = {"--headless",
              "--data-dir",
              data.Path().string(),
              "--run-for",
              "1800",
              "--trace",
              "--autoplay",
              "--seed",
              "1",
              "--config",
              "AutoPlayer.challenges=true",
              "--config",
              "AdConfig.provider=demo"};
    // This limit is on real time, while the 1800 above are seconds of game time: the headless run
    // has to go faster than the clock.
    o.timeoutSeconds = 280;
    auto r = testsupport::Run(GETAWAY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("stuck:"), std::string::npos) << r.out;
    auto trace = Trace(r.err);
    // The shipped figures (AdConfig.json).
    constexpr double interval = 90, afterRewarded = 90, firstSeconds = 5 * 60;
    // A level counts as in play from its Start until the next Init, not just until it is won or
    // lost, so an ad over the result screen would fail as well. For the two times below, -1 means
    // that no such ad has been seen yet, and the spacing checks are left out.
    bool inLevel = false;
    double lastShow = -1, lastRewarded = -1;
    int shows = 0;
    for (const auto& l : trace) {
        if (l.what == "event Events.Progression.Start") inLevel = true;
        if (l.what == "event Events.Core.Init") inLevel = false;
        // An ad closed early counts too: the pause after a rewarded ad runs from its closing,
        // whether or not it paid.
        if (l.what.rfind("ad demo closed rewarded", 0) == 0 ||
            l.what.rfind("ad demo closed early rewarded", 0) == 0)
            lastRewarded = l.t;
        if (l.what.rfind("ad show interstitial", 0) != 0) continue;
        ++shows;
        SCOPED_TRACE(l.what + " at " + std::to_string(l.t));
        EXPECT_FALSE(inLevel) << "over a level the player has started";
        EXPECT_GE(l.t, firstSeconds);
        if (lastShow >= 0) {
            EXPECT_GE(l.t - lastShow, interval);
        }
        if (lastRewarded >= 0) {
            EXPECT_GE(l.t - lastRewarded, afterRewarded);
        }
        lastShow = l.t;
    }
    EXPECT_GE(shows, 1);
    // A loose upper bound, 1800 / 90 = 20. With none before second 300 and 90 s between them, at
    // most 17 fit, the last at 300 + 16 * 90 = 1740.
    EXPECT_LE(shows, static_cast<int>(1800 / interval));
    // Every video lock opened with a watched house ad: at least 12 challenges finished.
    const std::string bytes = testsupport::ReadText(data / "Saves/challenges.bin");
    // The file is 39 bytes: two 4-byte fields, 15 entries of 2 bytes and one last byte. Checking
    // the size first keeps the loop inside the string and shows at once when the layout has
    // changed.
    ASSERT_EQ(bytes.size(), 4u + 4u + 15 * 2u + 1u);
    int finished = 0;
    // The first byte of each entry is read, from byte 8 for the first challenge to byte 36 for the
    // last, and the value 1 counts as finished.
    for (int k = 0; k < 15; ++k) finished += bytes[8 + 2 * k] == 1;
    EXPECT_GE(finished, 12);
}
