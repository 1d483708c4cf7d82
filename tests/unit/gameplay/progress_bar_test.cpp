// The progress bar inside the real game: its fill follows the villain along his path, and
// the next try of a failed level marks how far the best one got.
#include <gtest/gtest.h>

#include "engine/ui/UiRect.h"
#include "framework/core/UI/UiManagerBase.h"
#include "framework/hud/ProgressBar.h"
#include "framework/progression/LevelManager.h"
#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayWorld.h"

using namespace gameplaytest;

namespace {

ProgressBar* Bar() {
    auto* ui = UiManagerBase::main.Get();
    return ui ? ui->Get<ProgressBar>() : nullptr;
}

float Fill() {
    return Bar()->fill->fillAmount;
}

}  // namespace

TEST(ProgressBarInGame, TheFillFollowsTheVillainAndTheMarkerTheBestFailedTry) {
    testsupport::TempDir dir, data;
    // A sitting officer shoots the villain when nobody steers, part way along.
    auto content = MakeFixtureContent(dir.Path(), {"sitting"});
    GameplayWorld world(data.Path(), content);
    ASSERT_TRUE(world.booted);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_FLOAT_EQ(Fill(), 0);
    GameplayWorld::Tap();
    ASSERT_TRUE(GameplayWorld::RunUntil(
        [] { return VillainController::Current() && VillainController::Current()->started; }, 900));
    // While he walks, the fill trails his share of the path by its 0.3 s animation at most.
    for (int second = 0; second < 2; ++second) {
        GameplayWorld::Frames(30);
        const float share = VillainController::Current()->ProgressShare();
        ASSERT_GT(share, 0);
        // 3 units a second on a 30-unit path: 0.03 of it in 0.3 s.
        EXPECT_NEAR(Fill(), share, 0.03f) << "after " << second + 1 << " half seconds";
        EXPECT_LE(Fill(), share);
    }
    ASSERT_TRUE(GameplayWorld::RunUntil(
        [] { return GameplayWorld::IsState(GameManager::State::FAILED); }, 900));
    GameplayWorld::Frames(30);
    const float atFail = VillainController::Current()->ProgressShare();
    EXPECT_NEAR(Fill(), atFail, 1e-3f) << "the fill stops where he fell";
    const int best = LevelManager::instance->currentLevelMaxProgressPercent;
    ASSERT_GE(best, 10) << "far enough to be marked";

    // The same level again: an empty fill, and the marker at the best try.
    GameplayWorld::Console("level 1");
    ASSERT_TRUE(GameplayWorld::RunUntil(
        [] { return GameplayWorld::IsState(GameManager::State::READY_TO_PLAY); }, 600));
    GameplayWorld::Frames(5);
    ProgressBar* bar = Bar();
    EXPECT_FLOAT_EQ(Fill(), 0);
    EXPECT_EQ(bar->highscore, best);
    EXPECT_FLOAT_EQ(bar->highscoreGroup->alpha, 1);
    EXPECT_EQ(bar->highscorePercentage->text, std::to_string(best) + "%");
    const float w = bar->fill->Obj()->GetComponent<engine::UiRect>()->Size().x;
    const float x = bar->highscoreMarker->GetComponent<engine::UiRect>()->AnchoredPosition().x;
    EXPECT_NEAR(x, static_cast<float>(best) / 100 * w - w / 2, 0.5f);
}
