// The end of a bonus level and the built-in player's way on, through the real game: the
// bonus banner, the bonus win menu's timeline and its buttons, and what happens when no
// button leads on.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/ui_support.h"

using namespace uicli;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;
// The tap that scripts send 2.2 s after the console command has asked for a bonus level. The probe
// and the timed run both send it at the same moment, so times measured in one hold in the other.
const char* TAP_WORLD = "tap 540 900";

// The gems the bonus win menu reported, and when it was shown; -1 when it was not.
struct BonusShow {
    double t = -1;
    int gems = -1;
};
// Each trace line is matched from its start: sscanf returns 1 only once the fixed words before the
// number have matched and a number was read. Words after the number are not checked. The result
// keeps the order of the trace, so its size is the count of times the menu was shown.
std::vector<BonusShow> BonusShows(const std::vector<TraceLine>& trace) {
    std::vector<BonusShow> shows;
    for (auto& l : trace) {
        BonusShow s;
        if (std::sscanf(l.what.c_str(), "bonus win menu %d gems", &s.gems) == 1) {
            s.t = l.t;
            shows.push_back(s);
        }
    }
    return shows;
}

// A copy of the content in which one button of a UI layout does nothing when pressed: its
// Button is taken off, the object (and its press animation) stays.
class ContentWithButtonOff {
public:
    // Builds a mirror of the content in the temporary directory. Whatever is not to change is
    // linked, and only the files directly in Resources/UI are written anew, so the edit never
    // reaches the real content. Resources and UI must be real directories here, because a link in
    // their place would lead the writes back to the source.
    ContentWithButtonOff(const std::string& layout, const std::string& object) {
        namespace fs = std::filesystem;
        const fs::path src = GETAWAY_CONTENT;
        for (auto& e : fs::directory_iterator(src))
            if (e.path().filename() != "Resources")
                fs::create_directory_symlink(e.path(), dir_ / e.path().filename());
        fs::create_directories(dir_ / "Resources" / "UI");
        for (auto& e : fs::directory_iterator(src / "Resources"))
            if (e.path().filename() != "UI")
                fs::create_directory_symlink(e.path(), dir_ / "Resources" / e.path().filename());
        for (auto& e : fs::directory_iterator(src / "Resources" / "UI")) {
            if (e.is_directory()) {
                fs::create_directory_symlink(e.path(),
                                             dir_ / "Resources" / "UI" / e.path().filename());
                continue;
            }
            // Each file at this level has to be JSON, since parse throws on anything else. All of
            // them are parsed and written again, but only the one whose name without extension
            // equals the layout is edited.
            auto json = nlohmann::json::parse(ReadText(e.path()));
            if (e.path().stem() == layout) Strip(json, object);
            testsupport::WriteText(dir_ / "Resources" / "UI" / e.path().filename(), json.dump());
        }
    }
    // The path points into the directory held by this object, so keep the object alive for as long
    // as the game runs on it.
    Env Environment() const { return {{"GETAWAY_CONTENT_DIR", dir_.Path().string()}}; }

private:
    // Walks the whole tree and edits each node of that name, not just the first. A name that
    // matches nothing leaves the layout as it was without an error, so a renamed button shows up
    // only as a failing test.
    static void Strip(nlohmann::json& node, const std::string& name) {
        if (node.value("name", "") == name && node.contains("components")) {
            // The components to keep are gathered in a new array, which avoids erasing from the
            // one being looped over.
            nlohmann::json kept = nlohmann::json::array();
            for (auto& c : node["components"])
                if (c.value("type", "") != "Button") kept.push_back(c);
            node["components"] = kept;
        }
        if (!node.contains("children")) return;
        for (auto& k : node["children"]) Strip(k, name);
    }
    TempDir dir_;
};

// Script lines in time order, whatever order they were written in.
std::string Script(std::vector<std::pair<double, std::string>> lines) {
    // The stable sort keeps actions with equal times in the order they were written.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string s;
    for (auto& [t, action] : lines) s += At(t, action);
    return s;
}

}  // namespace

// Two runs: the probe finds when the bonus level starts, when its menu appears and how many gems
// were picked up, and the second run places its dumps and clicks around those times. This needs
// both runs to start with the same actions on the same content.
TEST(BonusLevel, TheBannerAndTheWinMenuKeepTheirTimesAndNoThanksLeadsOn) {
    WalkableContent content;
    const double i = InitTime();
    TempDir probeData;
    auto probe = Play(probeData, Script({{i + 0.3, "console bonus 1"}, {i + 2.5, TAP_WORLD}}), 40,
                      content.Env());
    auto shows = BonusShows(probe.trace);
    ASSERT_EQ(shows.size(), 1u) << "the bonus level is won by walking it";
    const double w = shows[0].t;
    const int n = shows[0].gems;
    ASSERT_GT(n, 0) << "gems lie on the bonus level's path";
    auto inits = TimesOf(probe.trace, "event Events.Core.Init");
    // The first Init belongs to the level the game opens with, the second to the bonus level asked
    // for on the console.
    ASSERT_GE(inits.size(), 2u);
    const double bonusInit = inits[1];

    TempDir data;
    // The seven dumps come back in time order, so dumps[0] is the one at bonusInit + 0.1 and
    // dumps[6] the one at w + 7.5. Adding a dump in between shifts the indices used below. OK is
    // pressed before No thanks, so the message box is answered first.
    const std::string s = Script({{i + 0.3, "console bonus 1"},
                                  {i + 2.5, TAP_WORLD},
                                  {bonusInit + 0.1, "dump-ui"},
                                  {bonusInit + 0.4, "dump-ui"},
                                  {bonusInit + 2.4, "dump-ui"},
                                  {w + 2.0, "dump-ui"},
                                  // With the game's binding no rewarded ad is ever ready:
                                  // nothing is paid.
                                  {w + 2.2, "click BonusWinMenu/ClaimButton"},
                                  {w + 4.8, "dump-ui"},
                                  {w + 5.05, "dump-ui"},
                                  {w + 5.2, "click MessageBox/Box/OkButton"},
                                  {w + 5.3, "click BonusWinMenu/NoThanksButton"},
                                  {w + 7.5, "dump-ui"}});
    auto run = Play(data, s, w + 8, content.Env(), GAME_ADS);
    // Shows only the end of a long error output. The size test is needed because the subtraction
    // is unsigned: for 100 characters it would wrap to a huge position and substr would throw.
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err.substr(
        run.r.err.size() > 3000 ? run.r.err.size() - 3000 : 0);
    ASSERT_EQ(run.dumps.size(), 7u) << run.r.out;

    EXPECT_FALSE(run.dumps[0].Has("BonusLevelGroup")) << "the banner comes 0.2 s after Init";
    EXPECT_EQ(run.dumps[1].Text("BonusLevelGroup/Ribbon/Text"), "BONUS LEVEL");
    EXPECT_FALSE(run.dumps[1].Has("StartMenu/TapToPlay")) << "a bonus level has no start menu";
    EXPECT_FALSE(run.dumps[2].Has("BonusLevelGroup/Ribbon/Text")) << "hidden 2.2 s after Init";

    auto& reveal = run.dumps[3];
    EXPECT_EQ(reveal.Text("BonusWinMenu/CollectedGroup/GemGroup/Text"), std::to_string(n));
    EXPECT_EQ(reveal.Text("BonusWinMenu/ClaimButton/Text"), "CLAIM x5");
    EXPECT_TRUE(reveal.At("BonusWinMenu/ClaimButton").input);
    EXPECT_FALSE(reveal.Has("BonusWinMenu/NoThanksButton"));
    // The dumps at w + 4.8 and w + 5.05 enclose the 4.9 s at which the button is due.
    EXPECT_FALSE(run.dumps[4].Has("BonusWinMenu/NoThanksButton")) << "not before 4.9 s";
    EXPECT_TRUE(run.dumps[5].At("BonusWinMenu/NoThanksButton").input) << "there at 4.9 s";
    EXPECT_TRUE(run.dumps[5].Has("BonusWinMenu/ClaimButton")) << "a failed ad leaves the menu";
    std::string message = run.dumps[5].Text("MessageBox/Box/Text");
    std::replace(message.begin(), message.end(), '\n', ' ');  // the box wraps lines
    EXPECT_EQ(message, "Please try again later") << "and says that nothing was paid";
    EXPECT_NE(run.r.err.find("No rewarded ad can be shown for zone \"bonus-level\""),
              std::string::npos);

    // No thanks: the next level, with the gems picked up and nothing more.
    auto loads = TimesOf(run.trace, "event Events.Progression.LoadLevel");
    ASSERT_FALSE(loads.empty());
    // The last load falls after the press of No thanks, so it cannot be the one that brought up
    // the bonus level.
    EXPECT_GT(loads.back(), w + 5.3);
    EXPECT_FALSE(run.dumps[6].Has("BonusWinMenu"));
    EXPECT_TRUE(run.dumps[6].Has("StartMenu/TapToPlay"));
    // The data directory was new, so the saved total is exactly what this one level gave.
    EXPECT_EQ(GemsOnDisk(data), n);
}

TEST(BonusLevel, TheBuiltInPlayerPlaysOnThroughBonusLevelsForHalfAnHour) {
    TempDir data;
    // Half an hour of play with trace on: far longer than the usual two minutes allowed to a
    // run on a busy machine.
    testsupport::ProcessOptions o;
    o.args = {"--headless", "--data-dir", data.Path().string(),
              "--run-for",  "1800",       "--trace",
              "--autoplay", "--seed",     "3"};
    // This limit is real time, while --run-for counts game time: 1800 s of play in 280 s means the
    // headless game has to run at more than six times normal speed.
    o.timeoutSeconds = 280;
    uicli::Run run;
    run.r = testsupport::Run(GETAWAY_BIN, o);
    // The trace is read from the error output, whereas the "stuck:" lines are looked for in the
    // standard output.
    run.trace = Trace(run.r.err);
    EXPECT_EQ(run.r.exitCode, 0) << run.r.out;
    EXPECT_EQ(run.r.out.find("stuck:"), std::string::npos) << run.r.out;
    auto shows = BonusShows(run.trace);
    EXPECT_GE(shows.size(), 3u) << "several bonus levels were played through";
    auto loads = TimesOf(run.trace, "event Events.Progression.LoadLevel");
    for (const auto& show : shows) {
        // Each bonus win menu led on to the next level through its own button.
        auto next = std::find_if(loads.begin(), loads.end(), [&](double t) { return t > show.t; });
        // The times ascend, so the first load later than the menu is the one it led to: a menu at
        // 100 s and a load at 106 s give 6 s. A run that ended between the two would fail here,
        // which matters when the seed or the length is changed.
        ASSERT_NE(next, loads.end());
        EXPECT_LT(*next - show.t, 10.0);
    }
    EXPECT_TRUE(TimesOf(run.trace, "event Events.Progression.SkipLevel").empty())
        << "the built-in player never skips a level by itself";
}

TEST(BonusLevel, WithNoButtonThatLeadsOnTheBuiltInPlayerSaysItIsStuck) {
    ContentWithButtonOff content("BonusWinMenu", "NoThanksButton");
    TempDir data;
    const double i = InitTime();
    auto run = Play(data, At(i + 0.3, "console bonus 1"), 120, content.Environment(),
                    {"--autoplay", "--seed", "3"});
    EXPECT_EQ(run.r.exitCode, 1) << run.r.out;
    std::vector<std::string> stuck;
    // rfind with position 0 can match only at the start of the line, so it is a test for the
    // prefix.
    for (auto& l : Lines(run.r.out))
        if (l.rfind("stuck:", 0) == 0) stuck.push_back(l);
    ASSERT_EQ(stuck.size(), 1u) << run.r.out;
    EXPECT_EQ(stuck[0].rfind("stuck: Level1 WON ", 0), 0u) << stuck[0];
    EXPECT_NE(stuck[0].find("BonusWinMenu"), std::string::npos) << stuck[0];
    auto shows = BonusShows(run.trace);
    ASSERT_EQ(shows.size(), 1u);
    // No restart behind the game's back: the level stays where it ended.
    auto loads = TimesOf(run.trace, "event Events.Progression.LoadLevel");
    EXPECT_LT(loads.back(), shows[0].t);
}

TEST(BonusLevel, TheLevelCheckReportsALevelItCannotLeaveAsFailed) {
    ContentWithButtonOff content("WinMenu", "NextButton");
    TempDir data;
    testsupport::ProcessOptions o;
    // The overrides keep the check to Level1 and Level2, which is where the "2 of 2" expected
    // below comes from.
    o.args = {"--check-levels",
              "--seeds",
              "1",
              "--config",
              "ProgressionConfig.commonLevelCount=2",
              "--config",
              "ProgressionConfig.uniqueLevels=[1]"};
    o.env = content.Environment();
    o.timeoutSeconds = 120;
    auto r = testsupport::Run(GETAWAY_BIN, o);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    for (const char* level : {"Level1", "Level2"}) {
        // The four spaces are matched literally, so a change to the report's column layout has to
        // be made here too.
        EXPECT_NE(r.out.find(std::string(level) + "    stuck"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string("stuck: ") + level + " WON"), std::string::npos) << r.out;
    }
    EXPECT_NE(r.out.find("2 of 2 templates fail the check"), std::string::npos) << r.out;
}

// One probe gives the menu's time and the gem count for all the cases. Each case then replays the
// same start in a new data directory, with its own ad rules and presses.
TEST(BonusLevel, AScriptedRewardPaysFourTimesTheGemsOnceAndOnlyWhileTheOfferStands) {
    WalkableContent content;
    const double i = InitTime();
    const std::string start = Script({{i + 0.3, "console bonus 1"}, {i + 2.5, TAP_WORLD}});
    TempDir probeData;
    auto probe = Play(probeData, start, 40, content.Env());
    auto shows = BonusShows(probe.trace);
    ASSERT_EQ(shows.size(), 1u);
    const double w = shows[0].t;
    const int n = shows[0].gems;
    ASSERT_GT(n, 0);

    struct Case {
        const char* name;
        const char* ads;                                      // the scripted provider's rules
        std::vector<std::pair<double, std::string>> presses;  // seconds after the show
        int gems;                                             // in gems.bin at the end
        const char* provider = "scripted";
    };
    // The totals include the gems picked up: with n = 12, a paid reward leaves 12 + 4 * 12 = 60,
    // and no reward leaves 12. The delays are set against the presses. With "after 1" the reward
    // comes at 3.2 s, so the press at 2.5 s falls while the ad plays. With "after 3" it comes at
    // 5.2 s, just after No thanks at 5.05 s.
    const std::vector<Case> cases = {
        {"a reward pays four times the gems collected",
         "bonus-level show reward\n",
         {{2.2, "click BonusWinMenu/ClaimButton"}},
         5 * n},
        {"a second press while the ad plays asks for nothing more",
         "bonus-level show reward after 1\n",
         {{2.2, "click BonusWinMenu/ClaimButton"}, {2.5, "click BonusWinMenu/ClaimButton"}},
         5 * n},
        {"a reward answered twice pays once",
         "bonus-level show reward then reward\n",
         {{2.2, "click BonusWinMenu/ClaimButton"}},
         5 * n},
        {"a reward after no thanks pays nothing",
         "bonus-level show reward after 3\n",
         {{2.2, "click BonusWinMenu/ClaimButton"}, {5.05, "click BonusWinMenu/NoThanksButton"}},
         n},
        // The player is told that the ad did not pay.
        {"a failed ad pays nothing and no thanks still leads on",
         "bonus-level show failure\n",
         {{2.2, "click BonusWinMenu/ClaimButton"},
          {3.0, "click MessageBox/Box/OkButton"},
          {5.05, "click BonusWinMenu/NoThanksButton"}},
         n},
        // The house ad's countdown ends 5 s after the press; the player stays 30 s more on
        // its last screen, and the reward is paid as it closes.
        {"a house ad watched and closed half a minute later pays",
         "",
         {{2.2, "click BonusWinMenu/ClaimButton"}, {37.2, "click DemoAd/Rewarded/CloseButton"}},
         5 * n,
         "demo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        testsupport::WriteText(data / "ads.txt", c.ads);
        std::vector<std::pair<double, std::string>> lines = {{i + 0.3, "console bonus 1"},
                                                             {i + 2.5, TAP_WORLD}};
        // Turns seconds after the menu into seconds of the run.
        for (auto& [at, action] : c.presses) lines.push_back({w + at, action});
        std::vector<std::string> ads = {"--config", std::string("AdConfig.provider=") + c.provider};
        if (ads.back() == "AdConfig.provider=scripted")
            ads.insert(ads.end(), {"--config", "AdConfig.script=" + (data / "ads.txt").string()});
        const double last = c.presses.back().first;
        // Runs at least 12 s past the menu and at least 5 s past the last press: a last press at
        // 5.05 s gives 12 s, the house ad's at 37.2 s gives 42.2 s.
        auto run = Play(data, Script(lines), w + std::max(12.0, last + 5), content.Env(), ads);
        ASSERT_EQ(run.r.exitCode, 0)
            << run.r.err.substr(run.r.err.size() > 2000 ? run.r.err.size() - 2000 : 0);
        EXPECT_EQ(GemsOnDisk(data), c.gems);
        // Either way the menu leads on to exactly one next level.
        auto loads = TimesOf(run.trace, "event Events.Progression.LoadLevel");
        // Exactly one load also rules out that the reward and No thanks each start a level.
        EXPECT_EQ(std::count_if(loads.begin(), loads.end(), [&](double t) { return t > w; }), 1);
    }
}

TEST(BonusLevel, AFailedBonusLevelIsNamedAndLeftForTheCommonLevelAndComesBackLater) {
    // A player who only taps to start fails bonus level 4; the fail menu's decline leads to
    // the common level, and bonus level 4 stays the next one due.
    const double i = InitTime();
    // Both runs take these same arguments, which is what lets the moment of failure found by the
    // probe be used in the second run.
    const std::vector<std::string> still = {"--autoplay", "--seed", "3", "--config",
                                            "AutoPlayer.steer=false"};
    TempDir probeData;
    auto probe = Play(probeData, At(i + 0.3, "console bonus 4"), 60, {}, still);
    auto fails = TimesOf(probe.trace, "event Events.Progression.Fail");
    ASSERT_FALSE(fails.empty()) << probe.r.out;
    const double f = fails[0];

    TempDir data;
    // The script contains no click: the built-in player itself answers the fail menu between the
    // two dumps.
    auto run =
        Play(data, Script({{i + 0.3, "console bonus 4"}, {f + 1.5, "dump-ui"}, {f + 8, "dump-ui"}}),
             f + 9, {}, still);
    EXPECT_EQ(run.r.out.find("stuck:"), std::string::npos) << run.r.out;
    ASSERT_EQ(run.dumps.size(), 2u) << run.r.out;
    EXPECT_EQ(run.dumps[0].Text("FailMenu/Banner/Texts/Text"), "Bonus\nFailed");
    EXPECT_EQ(run.dumps[0].Text("FailMenu/Banner/Texts/LevelNumber"), "4");
    EXPECT_EQ(run.dumps[0].Text("FailMenu/DeclineButton/Text"), "Tap to continue");
    // The common level is played next.
    EXPECT_FALSE(run.dumps[1].Has("FailMenu"));
    EXPECT_EQ(run.dumps[1].Text("LevelNumberIndicator/Text"), "Level 1") << run.r.out;
    const std::string progress = Bytes(data, "progress.bin");
    // Guards the read of byte 12 below, which would be out of range in a shorter file.
    ASSERT_GE(progress.size(), 16u);
    EXPECT_EQ(static_cast<uint8_t>(progress[12]), 4) << "the same bonus level comes back";
}
