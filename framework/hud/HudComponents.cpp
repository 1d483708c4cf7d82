/*
 * Binds HUD classes to the string names content uses for them, so the engine can build a component
 * from its name alone; renaming a class leaves content working as long as its string stays
 * unchanged.
 */
#include "framework/hud/HudComponents.h"

#include "engine/content/Content.h"
#include "framework/hud/GemGroup.h"
#include "framework/hud/InventoryEffectsManager.h"
#include "framework/hud/ProgressBar.h"
#include "framework/hud/ScoreGroup.h"

void RegisterHudComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<GemGroup>("GemGroup");
    ComponentRegistry::Register<KeyGroup>("KeyGroup");
    ComponentRegistry::Register<ScoreGroup>("ScoreGroup");
    ComponentRegistry::Register<ProgressBar>("ProgressBar");
    ComponentRegistry::Register<LevelNumberIndicator>("LevelNumberIndicator");
    ComponentRegistry::Register<InventoryEffectsManager>("InventoryEffectsManager");
}
