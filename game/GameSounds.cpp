/*
 * Paces footsteps and warning beeps with two countdowns that Update lowers by the frame time,
 * reading the villain afresh each frame.
 */
#include "game/GameSounds.h"

#include <algorithm>

#include "framework/core/App.h"
#include "framework/core/SfxManager.h"
#include "game/VillainController.h"

void GameSounds::Play(const char* id, float pitch) {
    if (auto* sfx = SfxManager::instance) {
        auto played = sfx->Play(id);
        if (pitch != 1) played.SetPitch(pitch);
    }
}

void GameSounds::Reset() {
    untilStep_ = 0;
    untilWarning_ = 0;
    warning_ = false;
}

void GameSounds::Update() {
    VillainController* v = VillainController::Current();
    if (!v) return;
    const float dt = GameTime::DeltaTime();
    const bool walking = v->started && !v->isDead && !v->IsDying() && !v->HasWon();
    if (walking) {
        untilStep_ -= dt;
        if (untilStep_ <= 0) {
            Play("footstep");
            // Adding keeps the overshoot: a countdown at -0.02 becomes 0.32, so the average pace
            // holds at uneven frame rates.
            untilStep_ += STEP_INTERVAL;
        }
    } else {
        untilStep_ = 0;
    }
    float fill = -1;
    // The fullest gauge sets the pace; -1 remains when there is none.
    for (const auto& g : v->Gauges()) fill = std::max(fill, g.t);
    if (fill < 0 || !walking) {
        warning_ = false;
        return;
    }
    fill = std::min(fill, 1.0f);
    // A gauge that just started beeps at once.
    if (!warning_) untilWarning_ = 0;
    warning_ = true;
    untilWarning_ -= dt;
    if (untilWarning_ <= 0) {
        Play("danger-warning", 1 + WARNING_PITCH_RISE * fill);
        // Half full gives a beep every 0.19 s at pitch 1.3.
        untilWarning_ = WarningInterval(fill);
    }
}
