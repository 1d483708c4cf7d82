#pragma once

#include "engine/core/SceneObject.h"

// Pieces several menus share.
namespace MenuCommon {

// A banner pops from nothing to full size over `duration`, on unscaled time.
void PopBanner(engine::SceneObject* banner, float duration);
// Restarts the game scene (the next level, or the same one after a fail).
void RestartGameScene();
// Adds gems to the wallet.
void AddGems(int count);

}  // namespace MenuCommon
