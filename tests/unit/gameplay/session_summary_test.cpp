// What --summary counts over a session of the real game booted in this process.
#include <gtest/gtest.h>

#include "framework/core/EventManager.h"
#include "framework/progression/SessionSummary.h"
#include "support/GameRun.h"
#include "unit/gameplay/GameplayWorld.h"

using namespace gameplaytest;
using namespace Events::Progression;

TEST(SessionSummary, CountsTriesWinsUnrevivedFailsAndTheGemsGained) {
    testsupport::TempDir data;
    GameplayWorld world(data.Path());
    ASSERT_TRUE(world.booted);
    SessionSummary summary;
    engine::World::Get().AddSystem(engine::FrameSystem::Phase::EndOfFrame, &summary);
    GameplayWorld::Frames(1);
    GameplayWorld::Console("addgems 7");
    auto* bus = EventManager::instance;
    // A try lost, revived and lost again counts once; a try won after a revive is won.
    bus->Call<Start>();
    bus->Call(Fail(40));
    bus->Call<Revive>();
    bus->Call(Fail(60));
    bus->Call<Start>();
    bus->Call(Fail(10));
    bus->Call<Revive>();
    bus->Call(Win(10, false, 0));
    GameplayWorld::Frames(1);
    const std::string line = summary.Line();
    EXPECT_EQ(line.rfind("summary: levels played 2, won 1, lost 1, gems +7, time ", 0), 0u) << line;
}
