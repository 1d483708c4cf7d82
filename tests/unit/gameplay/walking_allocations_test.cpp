// Walking a built level, officers aiming and the player steering, allocates nothing.
#include <gtest/gtest.h>

#include "framework/core/Internal/GameSaveManager.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/PoliceController.h"
#include "support/AllocCounter.h"
#include "support/GameRun.h"
#include "unit/gameplay/GameplayWorld.h"

using namespace gameplaytest;

#if defined(__SANITIZE_ADDRESS__)
#define GAMEPLAY_ALLOCATIONS_COUNTED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAMEPLAY_ALLOCATIONS_COUNTED 0
#endif
#endif
#ifndef GAMEPLAY_ALLOCATIONS_COUNTED
#define GAMEPLAY_ALLOCATIONS_COUNTED 1
#endif

TEST(WalkingAllocations, ThreeHundredFramesOfTheBusiestLevelAllocateNothing) {
    if (!GAMEPLAY_ALLOCATIONS_COUNTED) GTEST_SKIP() << "the sanitizer allocates on its own";
    testsupport::TempDir data;
    GameplayWorld world(data.Path());
    ASSERT_TRUE(world.booted);
    // The last level has the most officers: sitting, following and walking ones.
    ASSERT_TRUE(GameplayWorld::GoToLevel(24));
    AutoPlayer::Settings settings;
    AutoPlayer player(settings);
    engine::World::Get().AddSystem(engine::FrameSystem::Phase::EndOfFrame, &player);
    // Past the start delay and the first steps, with the path and the officers in play.
    ASSERT_TRUE(GameplayWorld::RunUntil(
        [] { return VillainController::Current() && VillainController::Current()->started; }, 900));
    GameplayWorld::Frames(30);
    // The saves the level change queued are written one at a time on the file-write worker,
    // and the next one starts (allocating its paths and buffers) in whichever frame sees the
    // previous one done: a frame set by the worker's speed. They are written out first, without
    // running frames, so the frames measured are the same on every run.
    ASSERT_TRUE(Internal::GameSaveManager::instance->FlushBlocking(30));
    ASSERT_TRUE(Internal::GameSaveManager::instance->IsIdle());
    VillainController* villain = VillainController::Current();
    size_t officersInRange = 0;
    size_t count = 0;
    {
        testsupport::AllocScope scope;
        for (int i = 0; i < 300; ++i) {
            engine::World::Get().RunFrame();
            for (auto* p : villain->polices)
                officersInRange += p->IsInRange(villain->Obj()->Position());
        }
        count = scope.Count();
    }
    engine::World::Get().RemoveSystem(&player);
    EXPECT_TRUE(GameplayWorld::IsState(GameManager::State::PLAYING));
    EXPECT_GT(officersInRange, 0u) << "the frames measured had officers to face";
    EXPECT_EQ(count, 0u);
}
