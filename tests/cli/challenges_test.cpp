// The fifteen challenges through the real game: the console command, the challenges menu
// and its pop-ups, what a challenge does to the other save files, and "challenges.bin".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cli/ui_support.h"

using namespace uicli;

namespace {

// Near the middle of a 1080x1920 screen. A challenge level waits for a first touch before play
// begins, so scripts send this tap before "console win" or "console fail".
const char* TAP_WORLD = "tap 540 900";
// Entry names under this prefix count from 1, while "console challenge N" counts from 0: "console
// challenge 2" and the entry "Challenge3" mean the same challenge.
const std::string LIST = "ChallengesMenu/ScrollRect/ListParent/Challenges/";
const char* OPEN_MENU = "click StartMenu/ButtonsBar/ChallengesButton";

// Save files as the game writes them: a version word, then the records.
struct Record {
    std::string s;
    // Appends the value as four bytes, lowest first, whatever the host's byte order: 15 becomes 0F
    // 00 00 00. The cast to unsigned keeps the shifts well defined for negative values. Returning
    // the record lets calls chain in file order.
    Record& Int(int32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>(uint32_t(v) >> (8 * i));
        return *this;
    }
    Record& Bool(bool b) {
        s += static_cast<char>(b ? 1 : 0);
        return *this;
    }
};

// "challenges.bin" with challenges 1..finished finished (1-based), and the video unlock of
// every third one among them.
std::string ChallengesFile(int finished, bool played) {
    Record b;
    b.Int(1).Int(15);
    // Two bytes per challenge after the 8-byte head: the finished flag at 8 + 2k and the video
    // unlock at 9 + 2k, with k from 0. Challenge 3 (k = 2) thus has bytes 12 and 13, the offsets
    // patched in the tests below. With finished = 4, challenge 3 is the one entry whose video byte
    // is set.
    for (int k = 0; k < 15; ++k) b.Bool(k < finished).Bool(k < finished && (k + 1) % 3 == 0);
    b.Bool(played);
    return b.s;
}

// "progress.bin" on common level `level` (3: the bottom bar is up and no rate offer is due).
void OnLevel(const TempDir& data, int level) {
    testsupport::WriteText(data / "Saves" / "progress.bin",
                           Record().Int(0).Int(level).Int(0).Int(1).s);
}

// A save on level 3 with challenges 1..finished finished; the script opens the challenges
// menu from the start menu, and the list has appeared by i + 3.2.
std::string OpenMenuWith(const TempDir& data, int finished, double i) {
    OnLevel(data, 3);
    testsupport::WriteText(data / "Saves" / "challenges.bin", ChallengesFile(finished, true));
    return At(i + 1.4, OPEN_MENU);
}

// Gives the names of the levels built during a run, in order. A test compares this list to prove
// which scenes came up and that no further one was loaded.
std::vector<std::string> Levels(const std::vector<TraceLine>& trace) {
    std::vector<std::string> out;
    for (auto& l : trace)
        if (l.what.rfind("level Levels/", 0) == 0) out.push_back(l.what.substr(13));
    return out;
}

bool Logged(const Run& run, const std::string& text) {
    return run.r.err.find(text) != std::string::npos;
}

// Two drags from low on the screen to high: the list moves to its end.
std::string DragToEnd(double t, float width, float height) {
    std::string s;
    char buf[96];
    for (int d = 0; d < 2; ++d) {
        // The drags start half a second apart and each lasts 0.25 s, so the first finger is up
        // before the second goes down. The last touch ends at t + 0.75, and callers leave time
        // after that before they dump.
        const double t0 = t + d * 0.5;
        std::snprintf(buf, sizeof buf, "touch down %.0f %.0f", width * 0.5f, height * 0.1f);
        s += At(t0, buf);
        // Six steps of 13% of the height take the finger from 10% to 88%. On a 1920 screen that is
        // from 192 to about 1690.
        for (int k = 1; k <= 6; ++k) {
            std::snprintf(buf, sizeof buf, "touch move %.0f %.0f", width * 0.5f,
                          height * (0.1f + 0.13f * static_cast<float>(k)));
            s += At(t0 + 0.03 * k, buf);
        }
        s += At(t0 + 0.25, "touch up");
    }
    return s;
}

// What the Part's colour table gives for button i of 15 (before brightness).
engine::Color Expected(int i) {
    const engine::Color blue{0, 167.0f / 255.0f, 1, 1}, green{0, 1, 0.3f, 1}, yellow{1, 1, 0, 1},
        red{1, 0, 0, 1};
    if (i < 6) return engine::Color::Lerp(blue, green, static_cast<float>(i) / 6);
    if (i < 9) return engine::Color::Lerp(green, yellow, static_cast<float>(i - 6) / 3);
    return engine::Color::Lerp(yellow, red, static_cast<float>(i - 9) / 6);
}

void ExpectColour(const UiLine& line, engine::Color want, const std::string& what) {
    // A failed ASSERT leaves this helper but not the calling test, so it guards the dereference
    // below while the caller goes on to its next entry.
    ASSERT_TRUE(line.color.has_value()) << what;
    const engine::Color got = *line.color;
    // The tolerance of 0.002 is about half of one 8-bit colour step (1/255, or 0.0039), so it
    // absorbs rounding but not a visibly different shade.
    EXPECT_NEAR(got.r, want.r, 0.002) << what;
    EXPECT_NEAR(got.g, want.g, 0.002) << what;
    EXPECT_NEAR(got.b, want.b, 0.002) << what;
    EXPECT_NEAR(got.a, want.a, 0.002) << what;
}

}  // namespace

// Two runs share one data directory. The first leaves the save files that serve as the baseline;
// the second wins the challenge, and its files are compared with that baseline byte for byte.
TEST(Challenges, TheConsoleStartsChallengeThreeAndItsWinLeavesTheCommonLevelsAlone) {
    TempDir data;
    const double i = InitTime();
    ASSERT_GT(i, 0);
    // The first run only starts the challenge: the played flag is on disk at once.
    auto first = Play(data, At(i + 0.3, "console challenge 2") + At(i + 0.4, "quit"), i + 1);
    ASSERT_EQ(first.r.exitCode, 0) << first.r.err;
    EXPECT_EQ(Bytes(data, "challenges.bin"), ChallengesFile(0, true));
    const std::string progress = Bytes(data, "progress.bin");
    const std::string score = Bytes(data, "score.bin");
    // An empty baseline would make the equality checks at the end prove nothing.
    ASSERT_FALSE(progress.empty());
    ASSERT_FALSE(score.empty());

    // The dump at 1.2 catches the challenge waiting for its first touch. The tap at 1.3 starts
    // play, the win comes at 1.8, and by 4.0 the common level is back with the menu open over it.
    std::string s = At(i + 0.3, "console challenge 2") + At(i + 1.2, "dump-ui") +
                    At(i + 1.3, TAP_WORLD) + At(i + 1.8, "console win") + At(i + 4.0, "dump-ui");
    auto run = Play(data, s, i + 5);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(Levels(run.trace), (std::vector<std::string>{"Level1", "Level3", "Level1"}))
        << "challenge 3 builds its level, then the common level comes back";
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_TRUE(run.dumps[0].Has("ChallengeStartMenu/HomeButton"));
    EXPECT_FALSE(run.dumps[0].Has("StartMenu"));
    // Back from a won challenge the menu opens, without the finished challenge's box.
    EXPECT_TRUE(run.dumps[1].Has(LIST + "Challenge3/CheckMark"));
    EXPECT_FALSE(run.dumps[1].Has("ChallengesMenu/ChallengeBox"));
    // Byte 12 is challenge 3's finished flag. Its video byte, 13, stays 0: starting the challenge
    // from the console and winning it does not unlock the video.
    EXPECT_EQ(Bytes(data, "challenges.bin"), ChallengesFile(0, true).replace(12, 1, "\x01"))
        << "challenge 3 finished, nothing else";
    EXPECT_EQ(Bytes(data, "progress.bin"), progress);
    EXPECT_EQ(Bytes(data, "score.bin"), score);
}

// Each way out must end in the same state: the common level is loaded again, the menu is open on
// challenge 3's box, and the file holds the played flag with nothing finished.
TEST(Challenges, FailingOrLeavingAChallengeReopensTheMenuOnItsBox) {
    const double i = InitTime();
    struct Case {
        const char* name;
        std::string leave;  // from the moment the challenge level waits for its first touch
    };
    // Every script dumps at 2.8, just before it leaves, so dumps[0] shows the screen being left
    // and dumps[1] the screen reached, whichever case runs.
    const Case cases[] = {
        {"fail, then decline", At(i + 1.3, TAP_WORLD) + At(i + 1.8, "console fail") +
                                   At(i + 2.8, "dump-ui") +
                                   At(i + 3.0, "click FailMenu/DeclineButton")},
        {"fail, then the back key", At(i + 1.3, TAP_WORLD) + At(i + 1.8, "console fail") +
                                        At(i + 2.8, "dump-ui") + At(i + 3.0, "key escape")},
        {"the home button before playing",
         At(i + 2.8, "dump-ui") + At(i + 3.0, "click ChallengeStartMenu/HomeButton")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case keeps one case's played flag out of the next one's file
        // check.
        TempDir data;
        auto run = Play(data, At(i + 0.3, "console challenge 2") + c.leave + At(i + 5.0, "dump-ui"),
                        i + 5.5, {}, GAME_ADS);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        ASSERT_EQ(run.dumps.size(), 2u);
        // The home button case leaves before any failure, so its first dump has no fail menu to
        // read.
        if (run.dumps[0].Has("FailMenu")) {
            EXPECT_EQ(run.dumps[0].Text("FailMenu/Banner/Texts/Text"), "Challenge\nFailed");
            EXPECT_EQ(run.dumps[0].Text("FailMenu/Banner/Texts/LevelNumber"), "3");
            EXPECT_EQ(run.dumps[0].Text("FailMenu/DeclineButton/Text"), "Tap to go home");
            EXPECT_FALSE(run.dumps[0].Has("FailMenu/SecondChance"))
                << "no rewarded ad with the game's own ad binding";
        }
        auto& back = run.dumps[1];
        EXPECT_EQ(back.Text("ChallengesMenu/ChallengeBox/Box/TopBar/Title"), "Challenge #3");
        EXPECT_NE(back.Text("ChallengesMenu/ChallengeBox/Box/Description"), "");
        EXPECT_TRUE(back.At("ChallengesMenu/ChallengeBox/Box/Buttons/Start").input);
        EXPECT_EQ(Levels(run.trace), (std::vector<std::string>{"Level1", "Level3", "Level1"}))
            << "the attempt is over: the scene after it is the common level";
        EXPECT_EQ(Bytes(data, "challenges.bin"), ChallengesFile(0, true));
    }
}

TEST(Challenges, ButtonColoursLocksAndVideoLocksFollowTheFinishedChallenges) {
    const double i = InitTime();
    // With 0 finished, challenge 1 is open and the rest are locked. With 4 finished, 1 to 4 are
    // done, 5 is open and 6 to 15 are locked.
    for (int finished : {0, 4}) {
        SCOPED_TRACE(testsupport::Numbered("challenges finished: ", finished));
        TempDir data;
        OnLevel(data, 3);
        testsupport::WriteText(data / "Saves" / "challenges.bin",
                               ChallengesFile(finished, finished > 0));
        // One screen does not show the whole list, so the first dump is taken at the top and the
        // second after scrolling to the end.
        std::string s = At(i + 1.4, OPEN_MENU) + At(i + 3.3, "dump-ui") +
                        DragToEnd(i + 3.4, 1080, 1920) + At(i + 5.3, "dump-ui");
        auto run = Play(data, s, i + 5.8);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        ASSERT_EQ(run.dumps.size(), 2u);
        // Each entry from whichever dump shows its button.
        for (int k = 0; k < 15; ++k) {
            const std::string entry = LIST + testsupport::Numbered("Challenge", k + 1);
            const UiDump* d = run.dumps[0].Has(entry + "/Button") ? &run.dumps[0] : &run.dumps[1];
            const std::string what = entry;
            ASSERT_TRUE(d->Has(entry + "/Button")) << what << " is never on screen";
            // k counts from 0, so k == finished is the next challenge to play: neither locked nor
            // done.
            const bool locked = k > finished;
            const bool done = k < finished;
            // Every third challenge waits for a video once it is reached; the save gives the
            // finished ones theirs.
            const bool video = !locked && (k + 1) % 3 == 0 && !done;
            if (locked) {
                // Locked entries darken down the list: k = 1 gives 0.42 + 0.25 = 0.67, and k = 14
                // gives 0.03 + 0.25 = 0.28.
                const float g = 0.45f * static_cast<float>(15 - k) / 15 + 0.25f;
                ExpectColour(d->At(entry + "/Button"), {g, g, g, 1}, what);
            } else {
                engine::Color c = Expected(k);
                // A finished entry is dimmed to three quarters, alpha included: challenge 1 goes
                // from (0, 0.65, 1, 1) to about (0, 0.49, 0.75, 0.75).
                const float b = done ? 0.75f : 1.0f;
                ExpectColour(d->At(entry + "/Button"), {c.r * b, c.g * b, c.b * b, c.a * b}, what);
            }
            EXPECT_EQ(d->Has(entry + "/Lock"), locked) << what;
            EXPECT_EQ(d->Has(entry + "/NumberLayout/Number"), !locked) << what;
            if (!locked) {
                EXPECT_EQ(d->Text(entry + "/NumberLayout/Number"), std::to_string(k + 1));
            }
            EXPECT_EQ(d->Has(entry + "/NumberLayout/Video"), video) << what;
            EXPECT_EQ(d->Has(entry + "/CheckMark"), done) << what;
        }
    }
}

// Works in three runs per screen size: the first measures the layout, the second drags at the
// measured places, and the third repeats the second and adds a tap. This relies on the same script
// giving the same layout at the same times.
TEST(Challenges, TheListScrollsAndTakesTapsOnSmallAndTallScreens) {
    const double i = InitTime();
    struct Screen {
        float w, h;
    };
    for (Screen sc : {Screen{540, 960}, Screen{1440, 3120}}) {
        const std::string size = std::to_string(int(sc.w)) + "x" + std::to_string(int(sc.h));
        SCOPED_TRACE(size);
        TempDir data;
        OnLevel(data, 3);
        // With 14 finished, challenge 15 is reached but not done, and as a multiple of three it
        // still waits for its video. Hence the tap at the end must open the video box.
        testsupport::WriteText(data / "Saves" / "challenges.bin", ChallengesFile(14, true));
        char press[64], move[64];
        // A press on the first button that moves well past the drag threshold scrolls the
        // list and opens nothing.
        std::string s = At(i + 1.4, OPEN_MENU) + At(i + 3.3, "dump-ui");
        auto first = Play(data, s, i + 3.8, {}, {"--screen", size});
        ASSERT_EQ(first.r.exitCode, 0) << first.r.err;
        ASSERT_EQ(first.dumps.size(), 1u);
        const UiDump& top = first.dumps[0];
        const UiLine one = top.At(LIST + "Challenge1/Button");
        ASSERT_GT(one.w, 0) << "the first challenge is on screen";
        const UiLine bar = top.At("ChallengesMenu/TopBar");
        // The bar has to reach the top edge of the screen; y grows upwards, so its top is y + h.
        // One pixel is allowed for rounding.
        EXPECT_GE(bar.y + bar.h, sc.h - 1);
        EXPECT_LE(one.y + one.h, bar.y + 1) << "the first entry starts below the top bar";
        for (auto& [path, line] : top.objects)
            if (path.rfind(LIST, 0) == 0 && path.find("/Button") != std::string::npos) {
                EXPECT_GE(line.x, 0) << path;
                EXPECT_LE(line.x + line.w, sc.w) << path;
            }
        std::snprintf(press, sizeof press, "touch down %.0f %.0f", one.cx(), one.cy());
        // A fifth of the screen height: 192 pixels on the small screen, 624 on the tall one.
        std::snprintf(move, sizeof move, "touch move %.0f %.0f", one.cx(), one.cy() + sc.h * 0.2f);
        // The new steps are appended to the measuring script, so dumps[0] is still the untouched
        // list, dumps[1] follows the short drag and dumps[2] the scroll to the end.
        s += At(i + 3.4, press) + At(i + 3.45, move) + At(i + 3.5, "touch up") +
             At(i + 3.8, "dump-ui") + DragToEnd(i + 3.9, sc.w, sc.h) + At(i + 5.3, "dump-ui");
        auto run = Play(data, s, i + 6.8, {}, {"--screen", size});
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        ASSERT_EQ(run.dumps.size(), 3u);
        EXPECT_FALSE(run.dumps[1].Has("ChallengesMenu/ChallengeBox")) << "a drag is no tap";
        // The finger moved 20% of the height, and 15% is asked for, so the list may lag a little
        // behind it.
        EXPECT_GT(run.dumps[1].At(LIST + "Challenge1/Button").y, one.y + sc.h * 0.15f)
            << "the list followed the finger";
        const UiLine last = run.dumps[2].At(LIST + "Challenge15/Button");
        ASSERT_GT(last.w, 0) << "the end of the list can be reached";
        EXPECT_GE(last.y, 0);
        EXPECT_LE(last.y + last.h, run.dumps[2].At("ChallengesMenu/TopBar").y + 1);
        // And the last entry takes a tap.
        char tap[64];
        std::snprintf(tap, sizeof tap, "tap %.0f %.0f", last.cx(), last.cy());
        // The tap point comes from the second run's final dump, so the third run must replay that
        // script unchanged up to this tap.
        auto tapped = Play(data, s + At(i + 5.4, tap) + At(i + 6.0, "dump-ui"), i + 6.8, {},
                           {"--screen", size});
        ASSERT_EQ(tapped.dumps.size(), 4u);
        EXPECT_EQ(tapped.dumps[3].Text("ChallengesMenu/VideoBox/Box/TopBar/Title"),
                  "Challenge #15");
    }
}

TEST(Challenges, TheBackKeyClosesTheOpenBoxFirstThenTheMenu) {
    const double i = InitTime();
    TempDir data;
    // With two finished, challenges 1 and 2 open the ordinary box, while challenge 3 is reached
    // but video-locked and opens the video box. One save thus covers both kinds of box.
    std::string s = OpenMenuWith(data, 2, i) + At(i + 3.2, "click " + LIST + "Challenge1") +
                    At(i + 3.7, "dump-ui") + At(i + 3.8, "key escape") + At(i + 4.3, "dump-ui") +
                    At(i + 4.4, "click " + LIST + "Challenge3") + At(i + 4.9, "dump-ui") +
                    At(i + 5, "key escape") + At(i + 5.5, "dump-ui") +
                    At(i + 5.6, "click " + LIST + "Challenge2") + At(i + 5.8, "key escape") +
                    At(i + 6.3, "key escape") + At(i + 7, "dump-ui");
    auto run = Play(data, s, i + 7.3);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    ASSERT_EQ(run.dumps.size(), 5u);
    EXPECT_EQ(run.dumps[0].Text("ChallengesMenu/ChallengeBox/Box/TopBar/Title"), "Challenge #1");
    EXPECT_FALSE(run.dumps[1].Has("ChallengesMenu/ChallengeBox"));
    EXPECT_TRUE(run.dumps[1].Has("ChallengesMenu/TopBar")) << "the box closed, not the menu";
    EXPECT_EQ(run.dumps[2].Text("ChallengesMenu/VideoBox/Box/TopBar/Title"), "Challenge #3");
    EXPECT_FALSE(run.dumps[2].Has("ChallengesMenu/ChallengeBox"));
    EXPECT_FALSE(run.dumps[3].Has("ChallengesMenu/VideoBox"));
    EXPECT_TRUE(run.dumps[3].Has("ChallengesMenu/TopBar")) << "the video box closed, not the menu";
    EXPECT_FALSE(run.dumps[4].Has("ChallengesMenu"));
    EXPECT_TRUE(run.dumps[4].Has("StartMenu/SettingsButton"));
}

TEST(Challenges, RefusedConsoleCommandsSayWhyAndChangeNoFile) {
    const double i = InitTime();
    TempDir data;
    // A run without any challenge command writes the untouched files that the later runs are
    // compared with; the played flag must still be 0 here.
    auto boot = Play(data, At(i + 0.2, "quit"), i + 1);
    ASSERT_EQ(boot.r.exitCode, 0);
    const std::string progress = Bytes(data, "progress.bin");
    const std::string fresh = Bytes(data, "challenges.bin");
    EXPECT_EQ(fresh, ChallengesFile(0, false));

    // 15 is one past the last valid number and -1 is just below the first, so both ends of the
    // range are tried.
    auto outside = Play(data,
                        At(i + 0.3, "console challenge 15") + At(i + 0.5, "console challenge -1") +
                            At(i + 1.5, "quit"),
                        i + 2);
    ASSERT_EQ(outside.r.exitCode, 0) << outside.r.err;
    EXPECT_TRUE(
        Logged(outside, "[error] There is no challenge 15; challenges are numbered from 0 to 14"))
        << outside.r.err;
    EXPECT_TRUE(Logged(outside, "[error] There is no challenge -1")) << outside.r.err;
    EXPECT_EQ(Levels(outside.trace), (std::vector<std::string>{"Level1"}));
    EXPECT_EQ(Bytes(data, "challenges.bin"), fresh);

    // The first command is valid and sets the played flag, so the file is compared with
    // ChallengesFile(0, true) and not with the fresh one. The second arrives while the level is up
    // and must be refused, which leaves Level3 the last level built.
    auto twice = Play(data,
                      At(i + 0.3, "console challenge 2") + At(i + 1.3, "console challenge 4") +
                          At(i + 2.5, "quit"),
                      i + 3);
    ASSERT_EQ(twice.r.exitCode, 0) << twice.r.err;
    EXPECT_TRUE(Logged(twice, "[error] Challenge 3 is being played")) << twice.r.err;
    EXPECT_EQ(Levels(twice.trace), (std::vector<std::string>{"Level1", "Level3"}));
    EXPECT_EQ(Bytes(data, "challenges.bin"), ChallengesFile(0, true));
    EXPECT_EQ(Bytes(data, "progress.bin"), progress);
}

TEST(Challenges, TheStartMenuBadgeInvitesFromLevelTwentyUntilAChallengeIsPlayed) {
    const double i = InitTime();
    const std::string badge = "StartMenu/ButtonsBar/ChallengesButton/Notifications/Badge";
    struct Case {
        int level;
        bool played;
        bool shown;
    };
    // Levels 19 and 20 stand on either side of the threshold; the third case differs from the
    // second in the played flag alone, which must be enough to hide the badge.
    for (Case c : {Case{19, false, false}, Case{20, false, true}, Case{20, true, false}}) {
        SCOPED_TRACE(testsupport::Numbered("level ", c.level, c.played ? " played" : ""));
        TempDir data;
        OnLevel(data, c.level);
        testsupport::WriteText(data / "Saves" / "challenges.bin", ChallengesFile(0, c.played));
        auto run = Play(data, At(i + 1.5, "dump-ui"), i + 2);
        ASSERT_EQ(run.dumps.size(), 1u);
        EXPECT_TRUE(run.dumps[0].At("StartMenu/ButtonsBar/ChallengesButton").input);
        EXPECT_EQ(run.dumps[0].Has(badge), c.shown);
    }
}

TEST(Challenges, TheBuiltInPlayerPlaysChallengesFromTheMenuBetweenCommonLevels) {
    TempDir data;
    OnLevel(data, 3);
    auto run =
        Play(data, "", 110, {},
             {"--autoplay", "--seed", "7", "--config", "AutoPlayer.challenges=true", "--config",
              "AutoPlayer.challengeEvery=1", "--config", "AdConfig.provider=game"});
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    // Challenges 1 and 2 come between common levels; challenge 3 waits for a video that the
    // game's ad binding never has.
    auto levels = Levels(run.trace);
    // Three common levels with two challenges between them make five.
    ASSERT_GE(levels.size(), 5u);
    EXPECT_EQ(levels[0], "Level3");
    EXPECT_EQ(Bytes(data, "challenges.bin"), ChallengesFile(2, true))
        << "challenges 1 and 2 finished";
    EXPECT_TRUE(Logged(run, "[warning] The built-in player leaves challenge 3: its video lock"))
        << run.r.err;
    // Played challenges are reported as such.
    int challengeStarts = 0;
    for (auto& j : JsonLines(data / "analytics.jsonl"))
        if (j.value("kind", "") == "progression" && j.value("status", "") == "Start" &&
            j.value("id", "").rfind("Challenge_", 0) == 0)
            ++challengeStarts;
    EXPECT_EQ(challengeStarts, 2);
}

TEST(Challenges, ADescriptionFileOfAnotherCountIsReportedAndItsTextsAreUsed) {
    const double i = InitTime();
    TempDir data;
    std::string s = OpenMenuWith(data, 0, i) + At(i + 3.2, "click " + LIST + "Challenge1") +
                    At(i + 3.7, "dump-ui");
    auto run = Play(data, s, i + 4, {},
                    {"--config", R"(ChallengeDescriptions.descriptions=["Only one line."])"});
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_TRUE(Logged(run, "[error] Challenge data must have 15 elements")) << run.r.err;
    ASSERT_EQ(run.dumps.size(), 1u);
    EXPECT_EQ(run.dumps[0].Text("ChallengesMenu/ChallengeBox/Box/Description"), "Only one line.");
}

namespace {
// Every zone served, every rewarded show paid at once.
std::vector<std::string> ScriptedAds(const TempDir& data) {
    // The script file lies in the test's data directory, so that directory must outlive the run.
    // As an argument of Play this call finishes before the game starts, so the file is there in
    // time.
    testsupport::WriteText(data / "ads.txt", "# every zone served at once\n");
    return {"--config", "AdConfig.provider=scripted", "--config",
            "AdConfig.script=" + (data / "ads.txt").string()};
}
}  // namespace

TEST(Challenges, ASecondChanceDuringAChallengeRevivesAndTheLevelIsStillWon) {
    const double i = InitTime();
    WalkableContent content;
    TempDir data;
    std::string s = At(i + 0.3, "console challenge 2") + At(i + 1.3, TAP_WORLD) +
                    At(i + 2.3, "console fail") + At(i + 3.3, "dump-ui") +
                    At(i + 3.4, "click FailMenu/SecondChance") + At(i + 4.0, "dump-ui");
    // No "console win" is sent: the level has to be won by walking on after the revive, which is
    // why the run may last 40 seconds.
    auto run = Play(data, s, i + 40, content.Env(), ScriptedAds(data));
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    ASSERT_GE(run.dumps.size(), 2u);
    EXPECT_TRUE(run.dumps[0].At("FailMenu/SecondChance").input)
        << "offered through the challenge's own zone";
    EXPECT_FALSE(run.dumps[1].Has("FailMenu"));
    EXPECT_FALSE(run.dumps[1].Has("InGameMenu")) << "a challenge has no in-game menu";
    auto revives = TimesOf(run.trace, "event Events.Progression.Revive");
    auto wins = TimesOf(run.trace, "event Events.Progression.Win");
    ASSERT_EQ(revives.size(), 1u);
    ASSERT_EQ(wins.size(), 1u) << "the villain walks on to the car";
    // The win has to come after the revive; otherwise it would not show that the revived attempt
    // can still be won.
    EXPECT_GT(wins[0], revives[0]);
    EXPECT_EQ(Bytes(data, "challenges.bin"), ChallengesFile(0, true).replace(12, 1, "\x01"))
        << "challenge 3 finished";
}

// The same clicks are made with and without an ad to show. Without one, the save must stay as it
// was; with one, a single byte changes and the ordinary box replaces the video box.
TEST(Challenges, AVideoLockOpensOnlyForAWatchedAdAndThenForGood) {
    const double i = InitTime();
    for (bool served : {false, true}) {
        SCOPED_TRACE(served ? "scripted ads" : "the game's own ad binding");
        TempDir data;
        std::string s = OpenMenuWith(data, 2, i) + At(i + 3.2, "click " + LIST + "Challenge3") +
                        At(i + 3.7, "click ChallengesMenu/VideoBox/Box/Buttons/Start") +
                        At(i + 4.4, "dump-ui");
        auto ads = served ? ScriptedAds(data) : GAME_ADS;
        auto run = Play(data, s, i + 4.8, {}, ads);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        ASSERT_EQ(run.dumps.size(), 1u);
        const UiDump& d = run.dumps[0];
        if (!served) {
            // No ad can come: the player is told so instead of nothing happening.
            std::string message = d.Text("MessageBox/Box/Text");
            std::replace(message.begin(), message.end(), '\n', ' ');  // the box wraps lines
            EXPECT_EQ(message, "Please try again later");
            EXPECT_EQ(Bytes(data, "challenges.bin"), ChallengesFile(2, true)) << "still locked";
            continue;
        }
        EXPECT_FALSE(d.Has("ChallengesMenu/VideoBox"));
        EXPECT_EQ(d.Text("ChallengesMenu/ChallengeBox/Box/TopBar/Title"), "Challenge #3");
        EXPECT_FALSE(d.Has(LIST + "Challenge3/NumberLayout/Video"));
        // Byte 13 is challenge 3's video flag; byte 12, its finished flag, must stay 0. This
        // overload of replace puts one '\x01' in place of one byte.
        EXPECT_EQ(Bytes(data, "challenges.bin"), ChallengesFile(2, true).replace(13, 1, 1, '\x01'))
            << "challenge 3 unlocked, not finished";
        // The menu is opened with the bare command here, because OpenMenuWith would write
        // challenges.bin anew and wipe out the unlock this run is meant to find.
        auto again = Play(data,
                          At(i + 1.4, OPEN_MENU) + At(i + 3.2, "click " + LIST + "Challenge3") +
                              At(i + 3.7, "dump-ui"),
                          i + 4, {}, ads);
        ASSERT_EQ(again.dumps.size(), 1u);
        EXPECT_EQ(again.dumps[0].Text("ChallengesMenu/ChallengeBox/Box/TopBar/Title"),
                  "Challenge #3")
            << "after a restart the challenge opens without a video";
    }
}

TEST(Challenges, AHouseAdWatchedToTheEndOpensTheVideoLockWhenClosedHalfAMinuteLater) {
    const double i = InitTime();
    TempDir data;
    const double press = i + 3.7;
    std::string s =
        OpenMenuWith(data, 2, i) + At(i + 3.2, "click " + LIST + "Challenge3") +
        At(press, "click ChallengesMenu/VideoBox/Box/Buttons/Start") + At(press + 35, "dump-ui") +
        At(press + 35.2, "click DemoAd/Rewarded/CloseButton") + At(press + 35.8, "dump-ui");
    auto run = Play(data, s, press + 36, {}, {"--config", "AdConfig.provider=demo"});
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_EQ(run.dumps[0].Text("DemoAd/Rewarded/Countdown"), "Reward earned");
    EXPECT_TRUE(run.dumps[0].Has("ChallengesMenu/VideoBox")) << "locked while the ad is up";
    EXPECT_EQ(run.dumps[1].Text("ChallengesMenu/ChallengeBox/Box/TopBar/Title"), "Challenge #3");
    EXPECT_EQ(Bytes(data, "challenges.bin"), ChallengesFile(2, true).replace(13, 1, 1, '\x01'))
        << "challenge 3 unlocked once";
    // A long stay on the ad must not count as a missing answer: with a timeout logged here, the
    // unlock could have come from something other than the ad's own result.
    EXPECT_TRUE(TimesOf(run.trace, "ad timeout rewarded unlock-challenge result").empty());
}
