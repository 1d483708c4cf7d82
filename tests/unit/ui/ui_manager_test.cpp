// The game's UI manager inside the booted game: which screens are up through a level's
// cycle, when a touch may start the level, and the back key.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "framework/common_ui/FailMenu.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/common_ui/SettingsMenu.h"
#include "framework/common_ui/StartMenu.h"
#include "framework/common_ui/WinMenu.h"
#include "framework/core/EventManager.h"
#include "framework/core/UI/LayoutWidgets.h"
#include "framework/core/UI/Ui.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/core/Utils/OS.h"
#include "framework/progression/ChallengesManager.h"
#include "framework/progression/GemManager.h"
#include "framework/progression/LevelManager.h"
#include "game/UiManager.h"
#include "support/GameRun.h"
#include "unit/gameplay/GameplayWorld.h"

using gameplaytest::GameplayWorld;
using namespace Events::Progression;

namespace {

// Makes challenge `index` the one being played without restarting the scene.
void ActivateChallenge(int index) {
    // The ASSERT leaves only this helper, so a calling test goes on even when there is no manager.
    // Both the challenge's own flag and the manager's activeChallenge are set, to keep the two in
    // step.
    auto* challenges = ChallengesManager::instance;
    ASSERT_NE(challenges, nullptr);
    ChallengeWinLevel* c = challenges->GetChallenge(index);
    c->SetActive(true);
    challenges->activeChallenge = c;
}

// Heads-up widgets other modules provide, by their class names.
class ScoreGroup : public UiElement {};
// The first test looks both classes up by the strings "ScoreGroup" and "ProgressBar", so renaming
// either class means changing its string there too.
class ProgressBar : public UiElement {};

// Boots a game world for each test and drives it by raising events on the bus or calling the
// manager, then stepping frames until the expected screen is due.
class GameUi : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use ui and bus
    // without checking them; TearDown still runs.
    void SetUp() override {
        world = std::make_unique<GameplayWorld>(data.Path());
        ASSERT_TRUE(world->booted);
        ui = UiManager::instance;
        ASSERT_NE(ui, nullptr);
        bus = EventManager::instance;
    }
    // Ends the world while the listener owner and the log capture, declared after it, still exist.
    void TearDown() override { world.reset(); }
    static void Wait(double seconds) {
        // Adding 0.5 rounds to the nearest frame at 60 per second: 0.45 s gives 27 frames and 0.15
        // s gives 9.
        GameplayWorld::Frames(static_cast<int>(seconds * 60 + 0.5));
    }
    template <class T>
    bool Shown() const {
        return ui->IsActive<T>();
    }
    // A restart of the game scene, as the menus do it; true once the level waits again.
    bool Restart() {
        // A transition already running is waited out first; if it outlasts the limit, no restart
        // is asked for and the result is false.
        auto* transitions = SceneTransitionManager::instance;
        if (!GameplayWorld::RunUntil([transitions] { return !transitions->IsTransitioning(); },
                                     120))
            return false;
        int ends = 0;
        // The level may already be ready before the restart, so the state alone would satisfy the
        // wait at once. The End count proves that the old level was left, and it has to be exactly
        // one.
        bus->AddListener<Events::Core::End>(counter, [&ends] { ++ends; });
        transitions->RestartGameScene();
        bool done = GameplayWorld::RunUntil(
            [&] {
                return ends == 1 && GameplayWorld::IsState(GameManager::State::READY_TO_PLAY) &&
                       !transitions->IsTransitioning();
            },
            120);
        // The listener holds a reference to the local count, so it must be gone before the
        // function returns.
        bus->RemoveListeners(counter);
        return done;
    }
    int StartCount() {
        // Returns how many Start events a single tap raises: 0 while something holds the level
        // back, 1 when it may begin.
        int n = 0;
        bus->AddListener<Start>(counter, [&n] { ++n; });
        GameplayWorld::Tap();
        bus->RemoveListeners(counter);
        return n;
    }

    // Declared before the world, which is built on its path, so the directory outlives it.
    testsupport::TempDir data;
    std::unique_ptr<GameplayWorld> world;
    UiManager* ui = nullptr;
    EventManager* bus = nullptr;
    // RemoveListeners is given this owner and no event type, so a test that keeps its own listener
    // under it should not call Restart or StartCount in the meantime.
    ListenerOwner counter = ListenerOwner::Plain(this, "test");
    engine::LogCapture log;
};

}  // namespace

TEST_F(GameUi, HeadsUpGroupsOnTheStackDoNotKeepTheLevelFromStarting) {
    auto* canvas = ui->canvas->Obj();
    for (const char* name : {"Score", "Progress"}) {
        auto* o = engine::SceneObject::Create(name, canvas);
        o->AddComponent<engine::OpacityGroup>();
        if (std::string(name) == "Score")
            o->AddComponent<ScoreGroup>();
        else
            o->AddComponent<ProgressBar>();
    }
    // The widgets were added after the boot, so the scene is restarted to have the manager set
    // them up as it would at a level's start.
    ASSERT_TRUE(Restart());
    // The scene's flags say the game uses both; they are shown with the start menu.
    EXPECT_TRUE(ui->IsActiveByClassName("ScoreGroup"));
    EXPECT_TRUE(ui->IsActiveByClassName("ProgressBar"));
    EXPECT_TRUE(ui->CanStartGame());

    // A dialog on the stack does keep it waiting.
    ui->ShowMessage("Hello");
    EXPECT_FALSE(ui->CanStartGame());
    // The tap is really sent while the box is up, which checks the touch path as well as the
    // answer of CanStartGame.
    EXPECT_EQ(StartCount(), 0);
    EXPECT_TRUE(ui->HandleBackButtonPress()) << "the message box takes the back key";
    EXPECT_TRUE(ui->CanStartGame());
    EXPECT_EQ(StartCount(), 1);
}

TEST_F(GameUi, TheInGameMenuComesHalfASecondAfterTheStartUnlessTheLevelEndedFirst) {
    EXPECT_TRUE(Shown<StartMenu>());
    EXPECT_FALSE(ui->HandleBackButtonPress()) << "the start menu does not take the back key";
    // Start is raised directly, without a tap, so the waits below count from this call.
    bus->Call<Start>();
    // The two waits bracket the half second: 27 frames are too early, 33 are enough.
    Wait(0.45);
    EXPECT_FALSE(Shown<InGameMenu>());
    Wait(0.1);
    EXPECT_TRUE(Shown<InGameMenu>());

    ASSERT_TRUE(Restart());
    bus->Call<Start>();
    Wait(0.2);
    bus->Call(Fail(30));
    // This reaches 0.7 s after the start, when the in-game menu would have been up, so its absence
    // shows that the fail cancelled it. The fail menu, counted from the fail, is still to come.
    Wait(0.5);
    EXPECT_FALSE(Shown<InGameMenu>());
    EXPECT_FALSE(Shown<FailMenu>()) << "0.6 s after the fail";
    Wait(0.15);
    EXPECT_TRUE(Shown<FailMenu>());
    EXPECT_EQ(ui->Get<FailMenu>()->text->text, "30% Completed");

    // A second chance taken: back to the in-game menu.
    bus->Call<Revive>();
    EXPECT_TRUE(Shown<InGameMenu>());
    // The in-game menu is up at once, but the fail menu needs time to fade before it counts as
    // hidden.
    Wait(0.3);
    EXPECT_FALSE(Shown<FailMenu>());
}

TEST_F(GameUi, AChallengeAfterABonusLevelEndsInTheWinMenu) {
    GameplayWorld::Console("bonus 1");
    // Both conditions are needed, because the ready state alone could still be that of the level
    // before the command.
    ASSERT_TRUE(GameplayWorld::RunUntil(
        [] {
            return LevelManager::instance->bonusActivated &&
                   GameplayWorld::IsState(GameManager::State::READY_TO_PLAY);
        },
        120));
    Wait(0.1);
    EXPECT_TRUE(ui->wasBonusLevel);
    EXPECT_FALSE(Shown<StartMenu>()) << "a bonus level has no start menu";
    bus->Call<Start>();
    Wait(0.6);
    EXPECT_FALSE(Shown<InGameMenu>()) << "nor an in-game menu";

    // A challenge whose attempt is under way, as starting it from the menu leaves it.
    ActivateChallenge(2);
    ASSERT_TRUE(Restart());
    EXPECT_TRUE(ui->wasChallenge);
    EXPECT_FALSE(ui->wasBonusLevel);
    bus->Call<Start>();
    // Unlike the fail menu, the win menu is expected in the same call, with no frame in between.
    bus->Call(Win(0, false, 0));
    EXPECT_TRUE(Shown<WinMenu>());
    // For challenge index 2 the pending value and the number on the banner both come out as 3, one
    // above the index.
    EXPECT_EQ(ui->challengeToShowAfterSceneLoad, 3);
    Wait(0.6);
    EXPECT_EQ(UiUtil::TextAt(ui->Get<WinMenu>()->Obj(), "Banner/Texts/Text")->text,
              "Challenge\nComplete");
    EXPECT_EQ(UiUtil::TextAt(ui->Get<WinMenu>()->Obj(), "Banner/Texts/LevelNumber")->text, "3");
    // The won attempt is released and the pending challenge taken at the next Init.
    ASSERT_TRUE(Restart());
    EXPECT_FALSE(ChallengesManager::instance->IsAnyChallengeActive());
    // The value -1 means that no challenge is waiting to be shown.
    EXPECT_EQ(ui->challengeToShowAfterSceneLoad, -1);
}

TEST_F(GameUi, EveryOperationCalledByNameExistsAndNoticesReachTheMessageBox) {
    // An unknown name is only logged, so the loop cannot fail by itself; the log check further
    // down catches a missing operation.
    for (const char* name : {"OnAdRequested", "OnAdRequestOver", "ShowSettingsMenu",
                             "HideSettingsMenu", "ShowChallengesMenu", "HideChallengesMenu"})
        ui->Invoke(name);
    ui->Invoke("ShowChallengeAfterSceneLoad", {4});
    EXPECT_EQ(ui->challengeToShowAfterSceneLoad, 4);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "not found"));
    // A store that is not installed tells the player through the message box.
    App::currentConfig->targetStore = App::Store::MYKET;
    Utils::OS::OpenRatePage();
    // The store is put back before the ASSERT, which would otherwise return early and skip it.
    App::currentConfig->targetStore = App::Store::GOOGLE_PLAY;
    ASSERT_TRUE(Shown<MessageBox>());
    // The box wraps the message to its width.
    std::string shown = UiUtil::TextAt(ui->Get<MessageBox>()->Obj(), "Box/Text")->text;
    // Wrapping puts line breaks where spaces were, so turning them back gives the text to compare,
    // whatever the width of the box.
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    EXPECT_EQ(shown, Utils::OS::MYKET_NOT_INSTALLED);
}

TEST_F(GameUi, TheWaitOverlayBlocksTheBackKeyAndTheSettingsMenuClosesOnIt) {
    ui->ShowSettingsMenu();
    Wait(0.25);
    EXPECT_TRUE(Shown<SettingsMenu>());
    EXPECT_FALSE(Shown<StartMenu>());
    ui->OnAdRequested();
    // The key counts as handled although nothing closes, so the caller does not act on it either.
    EXPECT_TRUE(ui->HandleBackButtonPress());
    EXPECT_TRUE(Shown<SettingsMenu>()) << "the overlay took the key";
    ui->OnAdRequestOver();
    Wait(0.1);
    EXPECT_FALSE(Shown<WaitOverlay>()) << "0.08 s fade";
    EXPECT_TRUE(ui->HandleBackButtonPress());
    EXPECT_TRUE(Shown<StartMenu>());
    // The start menu returns at once while the settings menu is still fading, hence the wait
    // before the second check.
    Wait(0.3);
    EXPECT_FALSE(Shown<SettingsMenu>());
}

TEST_F(GameUi, APerfectWinRewardsLevelAndPerfectGemsWithThirtyFiveFlyingGems) {
    int particles = 0, bursts = 0;
    bus->AddListener<Events::UI::AddGemParticlesWorld>(
        counter, std::function<void(const Events::UI::AddGemParticlesWorld&)>(
                     [&](const Events::UI::AddGemParticlesWorld& e) {
                         particles += e.particleCount;
                         ++bursts;
                     }));
    const int before = GemManager::instance->gemCount;
    bus->Call<Start>();
    // The level is worth 20 gems and the perfect bonus 10, which the two labels below show
    // separately.
    bus->Call(Win(20, true, 10));
    auto* menu = ui->Get<WinMenu>()->Obj();
    // This stops at 51 frames, between the badge at 0.4 s and the button at 0.9 s; six more frames
    // pass the button's time.
    Wait(0.85);
    EXPECT_TRUE(menu->FindOrNull("Perfect")->ActiveSelf()) << "the badge comes at 0.4 s";
    EXPECT_EQ(UiUtil::TextAt(menu, "Perfect/Reward/Text")->text, "+10");
    EXPECT_FALSE(menu->FindOrNull("RewardButton")->ActiveSelf()) << "the reward button comes at 0.9 s";
    Wait(0.1);
    ASSERT_TRUE(menu->FindOrNull("RewardButton")->ActiveSelf());
    EXPECT_FALSE(menu->FindOrNull("NextButton")->ActiveSelf());
    EXPECT_EQ(UiUtil::TextAt(menu, "RewardButton/Text")->text, "20");
    ui->Get<WinMenu>()->OnGetRewardsPressed();
    ui->Get<WinMenu>()->OnGetRewardsPressed();  // a second press is absorbed
    // One payment is 20 + 10 = 30; a second press that counted would make it 60. The 35 particles
    // are decoration and do not follow the gem count.
    EXPECT_EQ(GemManager::instance->gemCount, before + 30);
    EXPECT_EQ(particles, 35);
    EXPECT_EQ(bursts, 2);
    // The next level 1.6 s later.
    Wait(1.5);
    EXPECT_FALSE(SceneTransitionManager::instance->IsTransitioning());
    Wait(0.15);
    EXPECT_TRUE(SceneTransitionManager::instance->IsTransitioning());
    // The listener refers to locals of this test, while the world lives on until TearDown.
    bus->RemoveListeners(counter);
}

TEST_F(GameUi, AChallengeFinishedAgainGivesNothingAndLeavesByItself) {
    ChallengesManager::instance->GetChallenge(0)->SetFinished(true);
    ActivateChallenge(0);
    // The win is judged by whether the challenge was finished before this attempt, so this flag is
    // set along with the finished mark.
    ChallengesManager::instance->wasChallengeFinishedBeforeStart = true;
    ASSERT_TRUE(Restart());
    bus->Call<Start>();
    bus->Call(Win(20, false, 0));
    auto* menu = ui->Get<WinMenu>()->Obj();
    // With neither button shown the player has nothing to press, so the transition seen after a
    // further 0.15 s must come from the menu itself.
    Wait(1.6);
    EXPECT_FALSE(menu->FindOrNull("RewardButton")->ActiveSelf());
    EXPECT_FALSE(menu->FindOrNull("NextButton")->ActiveSelf());
    EXPECT_FALSE(SceneTransitionManager::instance->IsTransitioning());
    Wait(0.15);
    EXPECT_TRUE(SceneTransitionManager::instance->IsTransitioning());
}
