/*
 * Moves the sprite's alpha toward full or zero each frame, judged from the game state and the
 * villain found among its parents. Full is the alpha the sprite has at the first run.
 */
#include "game/AimCone.h"

#include <algorithm>

#include "engine/render/RenderComponents.h"
#include "framework/core/App.h"
#include "game/GameManager.h"
#include "game/VillainController.h"

void AimCone::OnFirstRun() {
    sprite_ = Obj()->GetComponent<engine::SpriteRenderer>();
    if (sprite_) shownAlpha_ = sprite_->color.a;
}

void AimCone::OnFrame() {
    if (!sprite_) return;
    const VillainController* villain = Obj()->GetComponentInParent<VillainController>();
    const GameManager* game = GameManager::instance;
    const bool live = game && (game->state == GameManager::State::READY_TO_PLAY ||
                               game->state == GameManager::State::PLAYING);
    const float target = live && villain && !villain->isDead ? shownAlpha_ : 0.0f;
    // Scaling by the full alpha makes each complete fade take a quarter of a second.
    const float step = shownAlpha_ * FADE_PER_SECOND * GameTime::DeltaTime();
    float& a = sprite_->color.a;
    a = a < target ? std::min(target, a + step) : std::max(target, a - step);
}
