// The challenges manager inside the booted game: which challenge reacts to a win, what the
// win menu learns about a first finish, the query and the descriptions.
#include <gtest/gtest.h>

#include <memory>

#include "engine/log/Log.h"
#include "framework/core/EventManager.h"
#include "framework/progression/ChallengesManager.h"
#include "support/GameRun.h"
#include "unit/gameplay/GameplayWorld.h"

using gameplaytest::GameplayWorld;
using namespace Events::Progression;

namespace {

class ChallengeRules : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<GameplayWorld>(data.Path());
        ASSERT_TRUE(world->booted);
        manager = ChallengesManager::instance;
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->IsInitialized());
    }
    // Starts challenge `index` from the console and waits until its level can be played.
    bool Start(int index) {
        GameplayWorld::Console("challenge " + std::to_string(index));
        return GameplayWorld::RunUntil(
            [] {
                return GameplayWorld::IsState(GameManager::State::READY_TO_PLAY) &&
                       !SceneTransitionManager::instance->IsTransitioning();
            },
            600);
    }
    static bool IsChallengeLevel() { return MessageManager::instance->AskBool("IsChallengeLevel"); }

    testsupport::TempDir data;
    std::unique_ptr<GameplayWorld> world;
    ChallengesManager* manager = nullptr;
};

}  // namespace

TEST_F(ChallengeRules, OnlyTheActiveChallengeFinishesAndOnlyItsFirstWinCountsAsFirst) {
    EXPECT_FALSE(IsChallengeLevel());
    EXPECT_EQ(manager->GetActiveChallengeNumber(), 0) << "no active challenge: number 0";
    ChallengeWinLevel foreign;
    EXPECT_EQ(manager->GetChallengeIndex(&foreign), -1);

    ASSERT_TRUE(Start(2));
    EXPECT_TRUE(IsChallengeLevel());
    EXPECT_EQ(manager->GetActiveChallengeNumber(), 3);
    GameplayWorld::Tap();
    EventManager::instance->Call(Win(0, false, 0));
    for (int k = 0; k < 15; ++k) EXPECT_EQ(manager->GetChallenge(k)->IsFinishedOnce(), k == 2) << k;
    EXPECT_TRUE(manager->WasCurrentChallengeFinishedForFirstTime());
    EXPECT_TRUE(manager->GetChallenge(2)->IsTryOver());

    // The win ended the attempt: the next scene is a common level again.
    SceneTransitionManager::instance->RestartGameScene();
    ASSERT_TRUE(GameplayWorld::RunUntil(
        [] { return !SceneTransitionManager::instance->IsTransitioning(); }, 600));
    EXPECT_FALSE(IsChallengeLevel());

    // Winning it again is no first finish.
    ASSERT_TRUE(Start(2));
    GameplayWorld::Tap();
    EventManager::instance->Call(Win(0, false, 0));
    EXPECT_TRUE(manager->GetChallenge(2)->IsFinishedOnce());
    EXPECT_FALSE(manager->WasCurrentChallengeFinishedForFirstTime());
}

TEST_F(ChallengeRules, AFailedAttemptSurvivesASecondChanceAndCanStillBeWon) {
    ASSERT_TRUE(Start(4));
    GameplayWorld::Tap();
    EventManager::instance->Call(Fail(30));
    EXPECT_TRUE(manager->GetChallenge(4)->IsTryOver());
    // A revive goes on in the same scene; the win still finishes the challenge.
    EventManager::instance->Call<Revive>();
    EventManager::instance->Call(Win(0, false, 0));
    EXPECT_TRUE(manager->GetChallenge(4)->IsFinishedOnce());
}

TEST_F(ChallengeRules, DescriptionsOfAnotherCountAreReportedAndKept) {
    EXPECT_NE(manager->GetChallengeDescription(0), "") << "the shipped texts are supplied";
    EXPECT_NE(manager->GetChallengeDescription(14), "");
    std::vector<std::shared_ptr<ChallengeData>> fourteen;
    for (int k = 0; k < 14; ++k)
        fourteen.push_back(std::make_shared<TextChallengeData>("text " + std::to_string(k)));
    engine::LogCapture log;
    manager->SetChallengesData(fourteen);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Challenge data must have 15 elements"));
    EXPECT_EQ(manager->GetChallengeDescription(13), "text 13");
    EXPECT_EQ(manager->GetChallengeDescription(14), "") << "no text, and no read past the end";
}
