/*
 * Steps a scene transition frame by frame and checks when loads collect garbage, what a restart
 * during a running fade does, and how long an extra delay holds the overlay up. The fixture builds
 * the overlay objects before it adds the manager and runs a frame, so the tests start from an
 * idle, transparent state. Two tests count or watch events through listeners on the bus, while the
 * garbage test sets the manager's fields directly and calls its bookkeeping step.
 */
#include <gtest/gtest.h>

#include "framework/core/SceneTransitionManager.h"
#include "support/KernelFixture.h"

using namespace testsupport;

namespace {
class TransitionTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        engine::World::Get().ReplaceActiveScene("GameScene");
        auto* other = engine::SceneObject::Create("Other");
        auto* overlay = engine::SceneObject::Create("SceneTransitionOverlay", other);
        overlay->AddComponent<engine::UiRoot>();
        overlay->AddComponent<engine::OpacityGroup>()->alpha = 0;
        overlay->AddComponent<engine::Image>();
        stm = managers->AddComponent<SceneTransitionManager>();
        Frames(1);
    }
    SceneTransitionManager* stm = nullptr;
};
}  // namespace

TEST_F(TransitionTest, GarbageIsCollectedEverySecondLevelOrAfterAMinute) {
    struct Step {
        double minutesSinceLast;  // advanced before the Init
        bool collects;
    };
    // Counts 0..4: never, only if 60 s passed, always, only if 60 s passed, always.
    const Step steps[] = {{2, false}, {0.5, false}, {0, true}, {1.1, true}, {0, true}};
    stm->gameSceneLoadCount = 0;
    // The counter is static, so it is compared by difference and never by absolute value.
    int before = SceneTransitionManager::garbageCollections;
    for (size_t i = 0; i < std::size(steps); ++i) {
        // The last collection is moved into the past instead of advancing the clock: 1.1 minutes
        // puts it 66 s back, over the 60 s limit, and 0.5 puts it only 30 s back.
        stm->lastGarbageCollectionTime =
            engine::Time::RealTimeSinceStartup() - steps[i].minutesSinceLast * 60.0;
        int was = SceneTransitionManager::garbageCollections;
        stm->SceneBookkeeping();
        EXPECT_EQ(SceneTransitionManager::garbageCollections - was, steps[i].collects ? 1 : 0)
            << "count " << i;
    }
    EXPECT_EQ(stm->gameSceneLoadCount, 5);
    EXPECT_EQ(SceneTransitionManager::garbageCollections - before, 3);
}

TEST_F(TransitionTest, ASecondRestartReplacesTheFirstAndRaisesTheEventsOnce) {
    int ends = 0, preInits = 0, inits = 0;
    bus->AddListener<Events::Core::End>(managers, [&] { ++ends; });
    bus->AddListener<Events::Core::PreInit>(managers, [&] { ++preInits; });
    bus->AddListener<Events::Core::Init>(managers, [&] { ++inits; });
    stm->RestartGameScene();
    Frames(6);  // still fading in (a full fade takes 0.25 s)
    EXPECT_EQ(ends, 0);
    EXPECT_GT(stm->overlay->alpha, 0.0f);
    EXPECT_LT(stm->overlay->alpha, 1.0f);
    stm->RestartGameScene();
    Frames(60);
    // One End and not two: the first restart was replaced before its fade finished.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(preInits, 1);
    EXPECT_EQ(inits, 1);
    EXPECT_FALSE(stm->IsTransitioning());
    // Faded back out; the overlay's drawing root is switched off.
    EXPECT_FLOAT_EQ(stm->overlay->alpha, 0.0f);
    EXPECT_FALSE(stm->overlayCanvas->IsEnabled());
}

TEST_F(TransitionTest, ExtraDelayKeepsTheOverlayUpAfterInit) {
    bool initSeen = false;
    bus->AddListener<Events::Core::Init>(managers, [&] { initSeen = true; });
    stm->SetExtraSceneLoadDelay(0.5f);
    stm->RestartGameScene();
    while (!initSeen) Frames(1);
    double initTime = engine::Time::RealTimeSinceStartup();
    while (stm->IsTransitioning()) Frames(1);
    // The tolerance is one and a half 60 Hz frames, 0.025 s, because both moments are noticed on
    // frame boundaries.
    EXPECT_NEAR(engine::Time::RealTimeSinceStartup() - initTime, 0.5, 1.5 / 60);
}
