/*
 * Holds small steps the menus share: a scale animation, a scene restart that logs an error without
 * a transition manager, and a gem event.
 */
#include "framework/common_ui/MenuCommon.h"

#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiRect.h"
#include "framework/core/EventManager.h"
#include "framework/core/SceneTransitionManager.h"

namespace MenuCommon {

void PopBanner(engine::SceneObject* banner, float duration) {
    if (!banner) return;
    // Stops an earlier pop on the same banner, since two tweens would both write its scale.
    engine::Tweens::Kill(banner);
    banner->SetLocalScale({0, 0, 0});
    engine::SetZAngle(banner, 0);
    engine::Tweens::To<engine::Vec3>(
        banner, [banner] { return banner->LocalScale(); },
        [banner](const engine::Vec3& s) { banner->SetLocalScale(s); }, engine::Vec3{1, 1, 1},
        duration)
        .SetEase(engine::Ease::InQuad)
        .SetUnscaled();
}

void RestartGameScene() {
    if (auto* t = SceneTransitionManager::instance)
        t->RestartGameScene();
    else
        engine::Log::Error("No scene transition manager to restart the game scene");
}

// Needs a live event manager, which is not tested here.
void AddGems(int count) {
    EventManager::instance->Call(Events::Progression::AddGems(count));
}

}  // namespace MenuCommon
