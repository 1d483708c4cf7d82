// Walking a built level, officers aiming and the player steering, allocates nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/Internal/GameSaveManager.h"
#include "game/LevelGenerator.h"
#include "game/PoliceController.h"
#include "game/autoplay/AutoPlayer.h"
#include "support/AllocCounter.h"
#include "support/GameRun.h"
#include "unit/gameplay/GameplayWorld.h"

using namespace gameplaytest;

namespace {

// The busiest level booted, the built-in player walking it, past the start delay and the
// first steps, with every queued save on disk.
class WalkingAllocations : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GETAWAY_ALLOCATIONS_COUNTED) GTEST_SKIP() << "the sanitizer allocates on its own";
        world = std::make_unique<GameplayWorld>(data.Path());
        ASSERT_TRUE(world->booted);
        // A hard level has the most officers: sitting, following and walking ones.
        ASSERT_TRUE(GameplayWorld::GoToLevel(38));
        engine::World::Get().AddSystem(engine::FrameSystem::Phase::EndOfFrame, &player);
        ASSERT_TRUE(GameplayWorld::RunUntil(
            [] { return VillainController::Current() && VillainController::Current()->started; },
            900));
        GameplayWorld::Frames(30);
        // The saves the level change queued are written one at a time on the file-write
        // worker, and the next one starts (allocating its paths and buffers) in whichever frame
        // sees the previous one done: a frame set by the worker's speed. They are written out
        // first, without running frames, so the frames measured are the same on every run.
        ASSERT_TRUE(Internal::GameSaveManager::instance->FlushBlocking(30));
        ASSERT_TRUE(Internal::GameSaveManager::instance->IsIdle());
    }
    void TearDown() override { engine::World::Get().RemoveSystem(&player); }

    testsupport::TempDir data;
    std::unique_ptr<GameplayWorld> world;
    AutoPlayer player{AutoPlayer::Settings{}};
};

}  // namespace

TEST_F(WalkingAllocations, ThreeHundredFramesOfTheBusiestLevelAllocateNothing) {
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
    EXPECT_TRUE(GameplayWorld::IsState(GameManager::State::PLAYING));
    EXPECT_GT(officersInRange, 0u) << "the frames measured had officers to face";
    EXPECT_EQ(count, 0u);
}

// What the frame loop keeps between frames (the lists of components per hook, activity in
// the hierarchy, world transforms) follows objects switched off and on, components disabled
// and enabled and props moved to another parent while the level plays, without allocating.
TEST_F(WalkingAllocations, SwitchingDisablingAndReparentingDuringPlayAllocateNothing) {
    engine::SceneObject* level = LevelGenerator::instance->level.Get();
    ASSERT_NE(level, nullptr);
    engine::SceneObject* props = level->Find("Street/Props");
    engine::SceneObject* buildings = level->Find("Street/Buildings");
    engine::SceneObject* police = level->Find("Police");
    ASSERT_TRUE(props && buildings && police);
    ASSERT_GE(props->ChildCount(), 4u);
    ASSERT_GE(police->ChildCount(), 4u);
    std::vector<engine::SceneObject*> moved;
    for (size_t i = 0; i < 4; ++i) moved.push_back(props->GetChild(i));
    // An officer's model (its renderer and animator) and its range ring, not the officer.
    std::vector<engine::SceneObject*> models, rings;
    for (size_t i = 0; i < police->ChildCount(); ++i) {
        models.push_back(police->GetChild(i)->Find("Model"));
        rings.push_back(police->GetChild(i)->Find("Range"));
        ASSERT_TRUE(models.back() && rings.back()) << police->GetChild(i)->GetName();
    }
    float heights = 0;
    auto play = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            for (size_t i = 0; i < moved.size(); ++i) {
                moved[i]->SetParent((f + i) % 2 ? buildings : props, true);
                moved[i]->SetActive((f + i) % 3 != 0);
                heights += moved[i]->Position().y;
            }
            for (size_t i = 0; i < models.size(); ++i) {
                for (auto& c : models[i]->Components()) c->SetEnabled((f + i) % 4 != 0);
                rings[i]->SetActive((f + i) % 5 != 0);
            }
            props->SetActive(f % 7 != 0);
            engine::World::Get().RunFrame();
        }
    };
    play(60);  // warm-up: every state each object takes has been seen
    ASSERT_TRUE(GameplayWorld::IsState(GameManager::State::PLAYING));
    size_t count = 0;
    {
        testsupport::AllocScope scope;
        play(240);
        count = scope.Count();
    }
    EXPECT_TRUE(GameplayWorld::IsState(GameManager::State::PLAYING));
    EXPECT_GT(heights, 0);
    EXPECT_EQ(count, 0u);
}
