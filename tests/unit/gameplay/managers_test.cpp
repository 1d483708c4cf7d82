// Gems, score and the level schedule inside the booted game, driven through the bus the way
// the menus and the villain drive them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSaveManager.h"
#include "framework/progression/ChallengesManager.h"
#include "framework/progression/GemManager.h"
#include "framework/progression/LevelManager.h"
#include "framework/progression/ScoreManager.h"
#include "game/CarDoor.h"
#include "game/Level.h"
#include "game/LevelPool.h"
#include "support/GameRun.h"
#include "unit/gameplay/GameplayTrace.h"
#include "unit/gameplay/GameplayWorld.h"

using namespace gameplaytest;
using namespace Events::Progression;

namespace {

// Boots the whole game for each test and drives its managers only from outside: a test sends
// events over the bus, reads the managers' public fields and, where saving matters, compares the
// bytes of the save files. Bus calls take effect before the next line runs, but files are written
// by a worker, so Settle has to come before File. The managers belong to the booted world, so
// pointers to them hold only until TearDown drops it. The listener counts gem announcements made
// after the boot.
class Managers : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so the tests can use the manager
        // instances without checking the boot again.
        world = std::make_unique<GameplayWorld>(data.Path());
        ASSERT_TRUE(world->booted);
        bus = EventManager::instance;
        // Added after the boot, so announcements made while the game loads are not in the count.
        bus->AddListener<GemCountChanged>(listener, [this] { ++gemAnnouncements; });
    }
    // The world goes first, while the listener and the counter its callback writes to still exist.
    // Left to member destruction, the listener would go before the world.
    void TearDown() override { world.reset(); }
    // Lets the save queue write what it holds. Frames on the virtual clock take no time while
    // the disk does, so this waits in real time (at most 10 s) between frames.
    static void Settle() {
        // A fatal assertion returns from Settle alone, so after a timeout the calling test still
        // goes on to its own checks.
        ASSERT_TRUE(GameplayWorld::SettleSaves()) << "saves still pending";
    }
    // A file that does not exist reads as an empty vector, so a missing save shows up as a failed
    // comparison and not as an exception.
    std::vector<uint8_t> File(const char* name) { return ReadBytes(data / "Saves" / name); }

    testsupport::TempDir data;
    std::unique_ptr<GameplayWorld> world;
    EventManager* bus = nullptr;
    ListenerOwner listener = ListenerOwner::Plain(this, "test");
    int gemAnnouncements = 0;
};

}  // namespace

TEST_F(Managers, GemsAddedOneByOneWaitForTheLevelsEndRewardsAreSavedAtOnce) {
    GemManager* gems = GemManager::instance;
    bus->Call<Start>();
    bus->Call(AddGems(1));
    Settle();
    EXPECT_EQ(gems->gemCount, 1);
    EXPECT_EQ(gems->currentLevelGemsCollected, 1);
    // Version 0, then the gem count. The one gem is counted in memory but is not in the file yet.
    EXPECT_EQ(File("gems.bin"), SaveBytes({0, 0}));
    bus->Call(AddGems(25));
    Settle();
    EXPECT_EQ(gems->currentLevelGemsCollected, 1);
    // The reward's save writes the whole balance, 1 + 25 = 26, so the gem that was waiting is
    // stored with it.
    EXPECT_EQ(File("gems.bin"), SaveBytes({0, 26}));
    EXPECT_EQ(gemAnnouncements, 2);
}

TEST_F(Managers, NothingAddedForAnEmptyOrNegativeAdd) {
    GemManager* gems = GemManager::instance;
    bus->Call<Start>();
    // INT32_MIN has no positive counterpart in 32 bits, so it catches a check that negates the
    // count first.
    for (int32_t count : {0, -1, -25, INT32_MIN}) bus->Call(AddGems(count));
    EXPECT_EQ(gems->gemCount, 0);
    EXPECT_EQ(gems->currentLevelGemsCollected, 0);
    EXPECT_EQ(gemAnnouncements, 0);
}

TEST_F(Managers, SpendingMoreThanOwnedChangesNothingAndSaysNothing) {
    GemManager* gems = GemManager::instance;
    bus->Call(AddGems(9));
    // Drops the announcement of the 9 gems just added, leaving only those caused by spending.
    gemAnnouncements = 0;
    bus->Call(SpendGems(10));
    EXPECT_EQ(gems->gemCount, 9);
    EXPECT_EQ(gemAnnouncements, 0);
    // Spending the exact balance is allowed: 9 - 9 = 0, announced once.
    bus->Call(SpendGems(9));
    EXPECT_EQ(gems->gemCount, 0);
    EXPECT_EQ(gemAnnouncements, 1);
}

TEST_F(Managers, ScoreRunEndsAtAFailAndARevivePicksItUp) {
    ScoreManager* score = ScoreManager::instance;
    // Set before Start, so that the run is played with level 12's multiplier, 11. The 5 points
    // added below then count as 5 * 11 = 55.
    LevelManager::instance->commonLevelNumber = 12;
    bus->Call<Start>();
    EXPECT_EQ(score->scoreMultiplier, 11);
    bus->Call(AddScore(5));
    EXPECT_EQ(score->score, 55);
    // Written straight into the fields to get a score above the highscore without going through
    // the multiplier.
    score->score = 300;
    score->highscore = 250;
    bus->Call(Fail(0));
    EXPECT_EQ(score->highscore, 300);
    EXPECT_EQ(score->score, 0);
    EXPECT_TRUE(score->IsHighscore());
    bus->Call<Revive>();
    // The fail cleared the score to 0, so the 300 must have been kept aside for the revive to
    // bring back.
    EXPECT_EQ(score->score, 300);
    Settle();
    EXPECT_EQ(File("score.bin"), SaveBytes({0, 300, 300}));

    score->score = 100;
    score->highscore = 250;
    bus->Call(Fail(0));
    EXPECT_FALSE(score->IsHighscore());
}

TEST_F(Managers, AChallengeLeavesScoreAndHighscoreAlone) {
    ScoreManager* score = ScoreManager::instance;
    score->score = 40;
    score->highscore = 70;
    // The challenge is marked active both on itself and in the manager, before Start, so the whole
    // run counts as a challenge.
    ChallengeWinLevel* challenge = ChallengesManager::instance->GetChallenge(3);
    challenge->SetActive(true);
    ChallengesManager::instance->activeChallenge = challenge;
    bus->Call<Start>();
    bus->Call(AddScore(5));
    bus->Call(Win(0, false, 0));
    bus->Call(Fail(0));
    bus->Call<Revive>();
    EXPECT_EQ(score->score, 40);
    EXPECT_EQ(score->highscore, 70);
}

TEST_F(Managers, TheBestFailedTryIsKeptUntilTheLevelIsWon) {
    LevelManager* levels = LevelManager::instance;
    bus->Call(Fail(40));
    bus->Call(Fail(25));
    // The second, shorter try must not lower the mark: 40 stays when 25 comes in.
    EXPECT_EQ(levels->currentLevelMaxProgressPercent, 40);
    Settle();
    EXPECT_EQ(File("progress.bin"), SaveBytes({0, 1, 40, 1}));
    bus->Call(Win(0, false, 0));
    EXPECT_EQ(levels->currentLevelMaxProgressPercent, 0);
    EXPECT_EQ(levels->commonLevelNumber, 2);
    // A share beyond the path is no share.
    bus->Call(Fail(250));
    EXPECT_EQ(levels->currentLevelMaxProgressPercent, 100);
}

TEST_F(Managers, ReplayIndexMapsEveryLevelOntoARepeatableTemplate) {
    LevelManager* levels = LevelManager::instance;
    // 40 templates, 1-3 once only.
    EXPECT_EQ(levels->GetRepeatableCommonLevelCount(), 37);
    // The last template of the first pass still maps to itself; replaying starts at 41.
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::COMMON, 40), 40);
    for (int32_t n : {41, 100, 12345, INT32_MAX}) {
        const int32_t t = levels->GetRetargetedLevelNumber(LevelType::COMMON, n);
        EXPECT_GE(t, 4) << n;
        EXPECT_LE(t, 40) << n;
        // The replay order repeats every 37 levels.
        const int32_t later = n < INT32_MAX - 37 ? n + 37 : n - 37;
        // Near INT32_MAX adding 37 would overflow, so there the check looks one period back
        // instead of ahead.
        EXPECT_EQ(t, levels->GetRetargetedLevelNumber(LevelType::COMMON, later)) << n;
    }
    // Six bonus templates in a circle: (7 - 1) % 6 + 1 = 1.
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::BONUS, 7), 1);
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::BONUS, INT32_MAX),
              (INT32_MAX - 1) % 6 + 1);
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::CHALLENGE, 9), 9);
    // Levels 41 to 77 are the first replay of the 37 repeatable templates, so 78 opens the second.
    levels->commonLevelNumber = 41;
    EXPECT_EQ(levels->GetPlaythroughIndex(), 1);
    levels->commonLevelNumber = 78;
    EXPECT_EQ(levels->GetPlaythroughIndex(), 2);
}

TEST_F(Managers, ABonusLevelIsItsNumbersTemplateWithItsGemsShown) {
    auto bonusGems = [] {
        Level* level = LevelGenerator::instance->CurrentLevel();
        return level && level->Obj()->FindOrNull(Level::BONUS_CHILD)->ActiveSelf();
    };
    ASSERT_TRUE(GameplayWorld::GoToLevel(3));
    EXPECT_FALSE(bonusGems());
    GameplayWorld::Console("bonus 3");
    ASSERT_TRUE(GameplayWorld::RunUntil(
        [] {
            // The common level 3 is already ready to play, and RunUntil tests its condition before
            // running a frame, so waiting for the state alone would end at once. The level type
            // tells the two apart.
            return LevelGenerator::instance->loadedLevelType == LevelType::BONUS &&
                   GameplayWorld::IsState(GameManager::State::READY_TO_PLAY);
        },
        600));
    EXPECT_EQ(LevelGenerator::instance->loadedTemplateNumber, 3);
    EXPECT_TRUE(bonusGems());
}

TEST_F(Managers, TheCarComesFromThePoolsFirstTemplateAsANewCopy) {
    engine::SceneObject* parent = engine::SceneObject::Create("Parking");
    engine::SceneObject* car = LevelPool::instance->GetCar(parent);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetParent(), parent);
    EXPECT_NE(car->FindOrNull("FinalPoint"), nullptr);
    EXPECT_NE(car->GetComponentInChildren<CarDoor>(), nullptr);
    // A second call builds another car: the pool's idle copies are not handed out.
    EXPECT_NE(LevelPool::instance->GetCar(parent), car);
}
