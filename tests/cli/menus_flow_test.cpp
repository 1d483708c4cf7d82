// A level's screens driven through the real game: start menu, in-game menu, fail and win
// menus, and the way on to the next level.
#include <gtest/gtest.h>

#include "cli/ui_support.h"

using namespace uicli;

namespace {

// These tests play the real game from timed scripts and check what the screens show at chosen
// moments. A test takes the game's start-up moment from InitTime, adds offsets to it for the
// script lines, and hands the script to Play, which gives back the exit code, the trace and the UI
// dumps. Dumps come back in script order, so an index into them stands for one dump-ui line, and
// adding such a line shifts the later indexes. Where the moment of a win or a loss isn't known
// beforehand, a first run finds it in the trace and a second run with a fresh data directory looks
// at the screens around it.
const char* TAP_WORLD = "tap 540 900";  // the middle of the street, clear of every button

}  // namespace

TEST(Menus, StartMenuWaitsForATapOnTheWorldNotOnItsButtons) {
    TempDir data;
    double i = InitTime();
    // All script times are offsets from this moment, so without it the presses and dumps below
    // would mean nothing.
    ASSERT_GT(i, 0);
    std::string s = At(i + 0.1, "dump-ui") + At(i + 0.8, "click StartMenu/SettingsButton") +
                    At(i + 1.6, "dump-ui") +
                    // A touch while the settings menu is open lands on its background: it
                    // closes the menu but starts nothing.
                    At(i + 1.7, "tap 540 250") + At(i + 2.5, "dump-ui") + At(i + 3.0, TAP_WORLD) +
                    At(i + 3.0 + 0.45, "dump-ui") + At(i + 3.0 + 0.55, "dump-ui");
    auto run = Play(data, s, i + 4, {}, GAME_ADS);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    // One dump per dump-ui line: at 0.1, 1.6, 2.5, 3.45 and 3.55 s after Init. The last two lie on
    // either side of the in-game menu's 0.5 s delay.
    ASSERT_EQ(run.dumps.size(), 5u) << run.r.out;

    auto& atInit = run.dumps[0];
    EXPECT_TRUE(atInit.Has("StartMenu")) << "the start menu is up right after Init";
    EXPECT_TRUE(atInit.At("StartMenu/SettingsButton").input);
    EXPECT_FALSE(atInit.Has("InGameMenu"));

    auto& settings = run.dumps[1];
    EXPECT_TRUE(settings.Has("SettingsMenu/Panel"));
    EXPECT_FALSE(settings.Has("StartMenu"));

    auto& closed = run.dumps[2];
    EXPECT_FALSE(closed.Has("SettingsMenu"));
    EXPECT_TRUE(closed.Has("StartMenu/SettingsButton"));

    auto starts = TimesOf(run.trace, "event Events.Progression.Start");
    // The script touches the screen twice before the real start, on the settings button and on the
    // open settings menu. A second start event here would mean one of those touches leaked through
    // to the world.
    ASSERT_EQ(starts.size(), 1u) << "only the last tap starts the level";
    EXPECT_NEAR(starts[0], i + 3.0, 0.02);
    // The in-game menu comes 0.5 s after the start.
    EXPECT_FALSE(run.dumps[3].Has("InGameMenu"));
    // At 0.45 s the start menu's button has already gone while the in-game menu hasn't come yet,
    // so neither is on screen.
    EXPECT_FALSE(run.dumps[3].Has("StartMenu/SettingsButton"));
    EXPECT_TRUE(run.dumps[4].Has("InGameMenu/RestartButton"));
    EXPECT_FALSE(run.dumps[4].Has("InGameMenu/SkipButton")) << "no rewarded ad is ready";
}

TEST(Menus, FailMenuComesSixTenthsAfterTheFailWithTheLevelAndProgress) {
    TempDir data;
    double i = InitTime();
    // Level 3, then a console fail.
    std::string s = At(i + 0.5, "console level 3") + At(i + 2.0, TAP_WORLD) +
                    At(i + 3.0, "console fail") + At(i + 3.0 + 0.55, "dump-ui") +
                    At(i + 3.0 + 0.65, "dump-ui") + At(i + 4.5, "click FailMenu/DeclineButton") +
                    At(i + 5.5, "dump-ui");
    auto run = Play(data, s, i + 6, {}, GAME_ADS);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    ASSERT_EQ(run.dumps.size(), 3u);
    // The dumps at 0.55 s and 0.65 s after the fail enclose the 0.6 s delay: no menu in the first,
    // the full menu in the second.
    EXPECT_FALSE(run.dumps[0].Has("FailMenu"));
    auto& fail = run.dumps[1];
    EXPECT_EQ(fail.Text("FailMenu/Banner/Texts/Text"), "Level\nFailed");
    EXPECT_EQ(fail.Text("FailMenu/Banner/Texts/LevelNumber"), "3");
    EXPECT_EQ(fail.Text("FailMenu/ProgressInfo"), "0% Completed");
    EXPECT_EQ(fail.Text("FailMenu/DeclineButton/Text"), "Tap to restart");
    EXPECT_FALSE(fail.Has("FailMenu/SecondChance")) << "no rewarded ad: no second chance";
    EXPECT_FALSE(fail.Has("InGameMenu"));
    // Declining restarts the same level.
    auto loads = TimesOf(run.trace, "level Levels/Level3");
    // One load comes from the console jump to level 3, the other from the restart after declining.
    // Three would mean a double restart, one that the button did nothing.
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_TRUE(run.dumps[2].Has("StartMenu"));
    EXPECT_FALSE(run.dumps[2].Has("FailMenu"));
}

TEST(Menus, ARealDeathShowsHowFarTheVillainGot) {
    TempDir data;
    double i = InitTime();
    // Starts the level and then never steers, only to learn when the fail comes. The second run
    // repeats the same tap at the same time, so its fail is expected at the same moment.
    auto probe = Play(data, At(i + 0.3, TAP_WORLD), 40);
    auto fails = TimesOf(probe.trace, "event Events.Progression.Fail");
    ASSERT_FALSE(fails.empty()) << "level 1 is lost when nobody steers";
    TempDir again;
    // 0.7 s after the fail is just past the menu's 0.6 s delay.
    auto run = Play(again, At(i + 0.3, TAP_WORLD) + At(fails[0] + 0.7, "dump-ui"), fails[0] + 1);
    ASSERT_EQ(run.dumps.size(), 1u);
    std::string progress = run.dumps[0].Text("FailMenu/ProgressInfo");
    int percent = -1;
    char rest[32] = {};
    // Splits a text such as "37% Completed" into 37 and "Completed", which makes two conversions.
    // The width of 31 leaves room for the terminator in the 32-byte buffer.
    ASSERT_EQ(std::sscanf(progress.c_str(), "%d%% %31[^\n]", &percent, rest), 2) << progress;
    EXPECT_STREQ(rest, "Completed");
    // Both bounds are strict: a villain who walked some way before dying shows more than 0, and
    // one who never arrived shows less than 100.
    EXPECT_GT(percent, 0);
    EXPECT_LT(percent, 100);
}

TEST(Menus, WinMenuShowsTheLevelAndItsNextButtonLeadsToTheNextLevelOnce) {
    WalkableContent content;
    double i = InitTime();
    TempDir probeData;
    auto probe = Play(probeData, At(i + 0.3, TAP_WORLD), 40, content.Env());
    auto wins = TimesOf(probe.trace, "event Events.Progression.Win");
    // Nothing presses the next button in this run, so the 40 s hold a single win and its time can
    // anchor the runs below.
    ASSERT_EQ(wins.size(), 1u) << "a level without police is won by walking it";
    double w = wins[0];

    TempDir data;
    std::string s = At(i + 0.3, TAP_WORLD) + At(w + 0.4, "dump-ui") + At(w + 1.2, "dump-ui");
    auto first = Play(data, s, w + 1.3, content.Env());
    ASSERT_EQ(first.dumps.size(), 2u);
    auto& early = first.dumps[0];
    EXPECT_TRUE(early.Has("WinMenu/Banner"));
    EXPECT_FALSE(early.Has("WinMenu/Banner/Texts")) << "the banner texts come at 0.5 s";
    EXPECT_FALSE(early.Has("InGameMenu"));
    auto& win = first.dumps[1];
    EXPECT_EQ(win.Text("WinMenu/Banner/Texts/Text"), "Level\nComplete");
    EXPECT_EQ(win.Text("WinMenu/Banner/Texts/LevelNumber"), "1");
    EXPECT_TRUE(win.At("WinMenu/NextButton").input);
    EXPECT_FALSE(win.Has("WinMenu/RewardButton")) << "a reward of 0 offers the next button";

    // Two quick presses on the next button: one restart, then level 2.
    const auto& next = win.At("WinMenu/NextButton");
    char taps[64];
    // Raw taps at the button's centre instead of click lines: a click on an object that can't be
    // pressed ends the run with exit code 2, and the second press may meet just that.
    std::snprintf(taps, sizeof taps, "tap %.0f %.0f", next.cx(), next.cy());
    TempDir data2;
    // The first tap falls at w + 1.2, the moment at which the dump above showed the button taking
    // input; the second follows 0.05 s later.
    std::string s2 =
        At(i + 0.3, TAP_WORLD) + At(w + 1.2, taps) + At(w + 1.25, taps) + At(w + 2.5, "dump-ui");
    auto second = Play(data2, s2, w + 2.6, content.Env());
    ASSERT_EQ(second.r.exitCode, 0) << second.r.err;
    // A second press that also counted would show up as another end event or another load of level
    // 2.
    EXPECT_EQ(TimesOf(second.trace, "event Events.Core.End").size(), 1u);
    EXPECT_EQ(TimesOf(second.trace, "level Levels/Level2").size(), 1u);
    ASSERT_EQ(second.dumps.size(), 1u);
    EXPECT_TRUE(second.dumps[0].Has("StartMenu"));
    EXPECT_FALSE(second.dumps[0].Has("WinMenu"));
}

TEST(Menus, TheBackKeyClosesWhatHandlesItElseSendsTheGameToTheBackground) {
    double i = InitTime();
    struct Case {
        const char* what;
        std::string script;
        size_t backgrounds;
        std::string shownAfter;
    };
    const Case cases[] = {
        {"only the start menu", At(i + 0.8, "key escape") + At(i + 1.2, "dump-ui"), 1, "StartMenu"},
        {"settings open",
         At(i + 0.8, "click StartMenu/SettingsButton") + At(i + 1.6, "key escape") +
             At(i + 2.4, "dump-ui"),
         0, "StartMenu/SettingsButton"},
        {"fail menu declines",
         At(i + 0.5, TAP_WORLD) + At(i + 1.0, "console fail") + At(i + 2.0, "key escape") +
             At(i + 3.0, "dump-ui"),
         0, "StartMenu"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        auto run = Play(data, c.script, i + 3.2);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        // The platform call is recorded only when no menu used the key: once with the start menu
        // alone, not at all when settings or the fail menu took it.
        EXPECT_EQ(PlatformCalls(data, "moveTaskToBack").size(), c.backgrounds);
        ASSERT_EQ(run.dumps.size(), 1u);
        EXPECT_TRUE(run.dumps[0].Has(c.shownAfter)) << run.r.out;
        EXPECT_FALSE(run.dumps[0].Has("SettingsMenu"));
        EXPECT_FALSE(run.dumps[0].Has("FailMenu"));
    }
}

TEST(Menus, TheBottomBarSlidesInFromTheMinimumLevel) {
    double i = InitTime();
    struct Case {
        const char* what;
        int level;
        std::vector<std::string> config;
        bool bar;
        float restingY;  // bottom of the bar's first button in pixels
    };
    // 1080 x 1920: 1.5 pixels per unit; the bar rests 112 units up, above the banner strip,
    // and hides below it.
    const Case cases[] = {
        {"level 2: below the minimum", 2, {}, false, 0},
        {"level 3", 3, {}, true, 112 * 1.5f},
        {"level 3 without ads: on the bottom edge",
         3,
         {"--config", "AppConfig.ads=false"},
         true,
         0},
    };
    const std::string button = "StartMenu/ButtonsBar/RateButton";
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        // The level jump restarts the scene: Init again about 0.28 s later.
        std::string s = At(i + 0.2, "console level " + std::to_string(c.level)) +
                        At(i + 0.2 + 0.28 + 0.2, "dump-ui") + At(i + 0.2 + 0.28 + 0.9, "dump-ui");
        auto run = Play(data, s, i + 1.6, {}, c.config);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        ASSERT_EQ(run.dumps.size(), 2u);
        // The bar counts as hidden if its button is missing from the dump or if the button's top
        // edge is under the limit: 150 pixels with ads, the screen's bottom edge without. At rest
        // with ads the button's bottom is at 112 x 1.5 = 168, already above 150, so a resting bar
        // can't pass for a hidden one.
        auto hidden = [&](const UiDump& d) {
            return !d.Has(button) || d.At(button).y + d.At(button).h < (c.config.empty() ? 150 : 0);
        };
        // This dump is taken about 0.2 s after the second Init and the next about 0.9 s after it,
        // before and after the slide.
        EXPECT_TRUE(hidden(run.dumps[0])) << "not before 0.3 s";
        EXPECT_EQ(hidden(run.dumps[1]), !c.bar);
        if (c.bar) {
            EXPECT_NEAR(run.dumps[1].At(button).y, c.restingY, 2);
            EXPECT_TRUE(run.dumps[1].At(button).input);
            // The second button is locked until level 10.
            EXPECT_EQ(run.dumps[1].Text("StartMenu/ButtonsBar/SkinsButton/LockText"), "Level 10");
            EXPECT_FALSE(run.dumps[1].At("StartMenu/ButtonsBar/SkinsButton").input);
        }
        // An empty config means ads are on, so the strip is expected at level 2 as well, where the
        // buttons stay hidden.
        EXPECT_EQ(run.dumps[1].Has("StartMenu/BottomBar"), c.config.empty());
    }
}

TEST(Menus, ClickReportsWhatStopsAPress) {
    double i = InitTime();
    struct Case {
        std::string script;
        std::string error;
    };
    const Case cases[] = {
        {At(i + 0.8, "click StartMenu/NoSuchButton"),
         "click StartMenu/NoSuchButton: UI object \"StartMenu/NoSuchButton\" not found"},
        {At(i + 0.8, "click WinMenu/NextButton"), "UI object \"WinMenu/NextButton\" is not shown"},
        {At(i + 0.8, "click StartMenu/TapToPlay"),
         "UI object \"StartMenu/TapToPlay\" is not interactable"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.error);
        TempDir data;
        auto run = Play(data, c.script, i + 2);
        // A press that can't be made must fail the run, so that a script never goes on as if it
        // had happened. The three cases are a name that doesn't exist, an object that exists but
        // isn't shown, and one that is shown but takes no input.
        EXPECT_EQ(run.r.exitCode, 2);
        EXPECT_NE(run.r.err.find(c.error), std::string::npos) << run.r.err;
    }
}
