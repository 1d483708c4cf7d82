// What makes a level read at a glance, inside the real game: the level's setting on the
// camera and the renderer, which officer's range ring shows its inside, and the aim cone that
// shows while the villain can act.
#include <gtest/gtest.h>

#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/UiBasics.h"
#include "game/RangeRings.h"
#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayWorld.h"

using namespace gameplaytest;

namespace {

engine::SpriteRenderer* Sprite(const std::string& path) {
    auto* level = LevelGenerator::instance->level.Get();
    auto* o = level ? level->FindOrNull(path) : nullptr;
    return o ? o->GetComponent<engine::SpriteRenderer>() : nullptr;
}

float Fill(const std::string& officer) {
    return Sprite("Police/" + officer + "/Range")->material.GetFloat("_Fill", -1);
}

}  // namespace

TEST(StreetLook, TheNearestRingTheVillainStandsInShowsItsInsideAndTheConeShowsWhileHeCanAct) {
    testsupport::TempDir dir, data;
    auto content = MakeFixtureContent(dir.Path(), {"rings"});
    GameplayWorld world(data.Path(), content);
    ASSERT_TRUE(world.booted);
    // The setting's sky and fog are on the camera and the renderer.
    EXPECT_EQ(LevelGenerator::instance->CurrentSetting()->name, "harbour-night");
    EXPECT_LT(engine::Camera::Main()->backgroundColor.b, 0.2f);
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogStart, 0.25f);

    GameplayWorld::Frames(2);
    EXPECT_FLOAT_EQ(Fill("Near"), RangeRings::FOCUSED);
    EXPECT_FLOAT_EQ(Fill("Farther"), RangeRings::OTHERS);
    EXPECT_FLOAT_EQ(Fill("OutOfRange"), RangeRings::OTHERS);
    // Out of every ring: each shows half.
    VillainController::Current()->Obj()->SetPosition({-30, 0, 0});
    GameplayWorld::Frames(1);
    for (const char* o : {"Near", "Farther", "OutOfRange"})
        EXPECT_FLOAT_EQ(Fill(o), RangeRings::NONE) << o;

    engine::SpriteRenderer* cone = Sprite("Villain/Aim");
    ASSERT_NE(cone, nullptr);
    GameplayWorld::Frames(30);
    EXPECT_FLOAT_EQ(cone->color.a, 0.4f) << "shown while the level is ready";
    VillainController::Current()->isDead = true;
    GameplayWorld::Frames(10);
    EXPECT_GT(cone->color.a, 0.0f) << "fades, not gone at once";
    GameplayWorld::Frames(20);
    EXPECT_EQ(cone->color.a, 0.0f);
}
