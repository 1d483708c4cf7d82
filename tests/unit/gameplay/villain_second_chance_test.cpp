// The villain inside the real game, booted in this process: what a second chance gives
// back, and what the shared danger gauge shows while several officers aim at him.
#include <gtest/gtest.h>

#include <map>
#include "engine/log/Log.h"
#include "framework/core/EventManager.h"

#include "game/PoliceController.h"
#include "engine/ui/UiTree.h"
#include "game/UiManager.h"
#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayWorld.h"

using namespace gameplaytest;

namespace {

class VillainInGame : public ::testing::Test {
protected:
    void Boot(const std::vector<std::string>& levels) {
        content = MakeFixtureContent(dir.Path(), levels);
        world = std::make_unique<GameplayWorld>(data.Path(), content);
        ASSERT_TRUE(world->booted);
    }
    void TearDown() override { world.reset(); }
    // Starts the level and waits until he fell and the level failed.
    static void StartAndFall() {
        GameplayWorld::Tap();
        ASSERT_TRUE(GameplayWorld::RunUntil([] { return Villain() && Villain()->isDead; }, 900));
        ASSERT_TRUE(GameplayWorld::RunUntil(
            [] { return GameplayWorld::IsState(GameManager::State::FAILED); }, 200));
    }
    static VillainController* Villain() { return VillainController::Current(); }
    static bool Walking() {
        auto* v = Villain();
        return v && v->started;
    }

    testsupport::TempDir dir, data;
    std::filesystem::path content;
    std::unique_ptr<GameplayWorld> world;
};

}  // namespace

TEST_F(VillainInGame, SecondChanceLetsHimWalkOnFromWhereHeFellWithFreshGauges) {
    Boot({"sitting"});
    ASSERT_NO_FATAL_FAILURE(StartAndFall());
    VillainController* v = Villain();
    const engine::Vec3 fell = v->Obj()->Position();
    const int percent = v->ProgressPercent();
    EXPECT_GT(percent, 0);
    auto* hostage = v->Obj()->FindOrNull("Hostage");
    EXPECT_EQ(hostage, nullptr) << "the hostage ran off";

    EventManager::instance->Call<Events::Progression::Revive>();
    EXPECT_TRUE(GameplayWorld::IsState(GameManager::State::PLAYING));
    EXPECT_FALSE(v->isDead);
    EXPECT_FALSE(v->IsDying());
    EXPECT_TRUE(v->Gauges().empty());
    EXPECT_TRUE(v->dangerPolices.empty());
    ASSERT_NE(v->Obj()->FindOrNull("Hostage"), nullptr) << "back in his arms";
    // He is still where he fell; through the grace he stays there and nobody aims, then he
    // walks on along the rest of the path.
    EXPECT_NEAR(engine::Vec3::Distance(v->Obj()->Position(), fell), 0.0f, 1e-4f);
    EXPECT_GT(v->GraceLeft(), 0.0f);
    GameplayWorld::Frames(30);
    EXPECT_NEAR(engine::Vec3::Distance(v->Obj()->Position(), fell), 0.0f, 1e-4f);
    EXPECT_TRUE(v->Gauges().empty()) << "nobody aims during the grace";
    ASSERT_TRUE(GameplayWorld::RunUntil([v] { return v->GraceLeft() <= 0; }, 120));
    GameplayWorld::Frames(30);
    EXPECT_GT(v->Obj()->Position().z, fell.z + 1.0f);
    EXPECT_GE(v->ProgressPercent(), percent);
    // Still exposed to the same officer: a new gauge starts from empty.
    ASSERT_FALSE(v->Gauges().empty());
    EXPECT_LT(v->Gauges()[0].t, 0.6f);
}

TEST_F(VillainInGame, AStoppedGaugeDoesNotHideTheGaugeStillRunning) {
    Boot({"two_gauges"});
    GameplayWorld::Tap();
    ASSERT_TRUE(
        GameplayWorld::RunUntil([] { return Villain() && Villain()->Gauges().size() == 2; }, 900));
    VillainController* v = Villain();
    auto* danger = v->Obj()->FindOrNull("Danger");
    ASSERT_TRUE(danger->ActiveSelf());
    // Facing the right-hand officer stops his gauge; the left-hand one keeps running and
    // keeps the shared gauge on screen.
    PoliceController* right = nullptr;
    for (auto* p : v->polices)
        if (p->Obj()->GetName() == "Right") right = p;
    ASSERT_NE(right, nullptr);
    const engine::Vec3 toRight = right->Obj()->Position() - v->Obj()->Position();
    v->pointerMovement =
        engine::Vec2{toRight.x, toRight.z} / engine::Vec2{toRight.x, toRight.z}.Length();
    ASSERT_TRUE(GameplayWorld::RunUntil([&] { return v->Gauges().size() == 1; }, 60));
    for (int i = 0; i < 10 && v->Gauges().size() == 1; ++i) {
        GameplayWorld::Frames(1);
        EXPECT_TRUE(danger->ActiveSelf()) << "frame " << i;
    }
    EXPECT_EQ(v->Gauges()[0].police->Obj()->GetName(), "Left");
}

// Each officer who aims has his own gauge over him, or a pointer at the screen's edge when he
// is out of view; the villain's ring stays red while any of them aims.
TEST_F(VillainInGame, EveryAimingOfficerShowsHisGaugeAndTheRingIsRedWhileAnyAims) {
    Boot({"two_gauges"});
    GameplayWorld::Tap();
    ASSERT_TRUE(
        GameplayWorld::RunUntil([] { return Villain() && Villain()->Gauges().size() == 2; }, 900));
    GameplayWorld::Frames(1);
    VillainController* v = Villain();
    engine::SceneObject* threats = UiManager::instance->canvas->Obj()->Find("Threats");
    auto shown = [threats](const std::string& name) {
        engine::SceneObject* o = threats->FindOrNull(name);
        return engine::IsShownOnScreen(o) ? o : nullptr;
    };
    engine::SceneObject* first = shown("ThreatGauge1");
    engine::SceneObject* second = shown("ThreatGauge2");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(shown("ThreatPointer1")) << "both are in view";
    // Over each officer: the left-hand one's gauge is left of the right-hand one's.
    std::map<std::string, float> x;
    for (size_t i = 0; i < 2; ++i)
        x[v->Gauges()[i].police->Obj()->GetName()] = (i == 0 ? first : second)->LocalPosition().x;
    EXPECT_LT(x["Left"] + 50, x["Right"]);

    PoliceController *left = nullptr, *right = nullptr;
    for (auto* p : v->polices) (p->Obj()->GetName() == "Right" ? right : left) = p;
    const engine::Vec3 toRight = right->Obj()->Position() - v->Obj()->Position();
    v->pointerMovement =
        engine::Vec2{toRight.x, toRight.z} / engine::Vec2{toRight.x, toRight.z}.Length();
    ASSERT_TRUE(GameplayWorld::RunUntil([&] { return v->Gauges().size() == 1; }, 60));
    GameplayWorld::Frames(1);
    // Facing one officer is not safe while the other still aims.
    EXPECT_EQ(v->rangeSprite->color.r, 1.0f);
    EXPECT_EQ(v->rangeSprite->color.g, 0.0f);
    EXPECT_TRUE(shown("ThreatGauge1"));
    EXPECT_FALSE(shown("ThreatGauge2"));

    // The one still aiming, moved beside the villain out of the narrow view but in range, is
    // shown by a pointer at the left edge.
    left->Obj()->SetPosition(v->Obj()->Position() + engine::Vec3{-7.5f, 0, 0});
    GameplayWorld::Frames(1);
    ASSERT_EQ(v->Gauges().size(), 1u);
    EXPECT_FALSE(shown("ThreatGauge1"));
    engine::SceneObject* pointer = shown("ThreatPointer1");
    ASSERT_TRUE(pointer);
    EXPECT_LT(pointer->LocalPosition().x, 100.0f) << "at the left edge";
}

// A following officer strikes once per level: brought back next to him by a second chance,
// the villain walks on instead of being struck again.
TEST_F(VillainInGame, AFollowingOfficerStrikesOnlyOnce) {
    Boot({"follower_2_50"});
    ASSERT_NO_FATAL_FAILURE(StartAndFall());
    VillainController* v = Villain();
    ASSERT_EQ(v->polices.size(), 1u);
    PoliceController* follower = v->polices[0];
    EXPECT_TRUE(follower->hasStruck);
    const float gap = engine::Vec3::Distance(v->Obj()->Position(), follower->Obj()->Position());
    ASSERT_LE(gap, PoliceController::STRIKE_DISTANCE) << "still within his reach";

    EventManager::instance->Call<Events::Progression::Revive>();
    ASSERT_TRUE(GameplayWorld::IsState(GameManager::State::PLAYING));
    for (int frame = 0; frame < 120; ++frame) {
        GameplayWorld::Frames(1);
        ASSERT_FALSE(v->IsDying() || v->isDead) << "struck again " << frame << " frames later";
    }
}
