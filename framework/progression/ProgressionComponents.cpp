/*
 * Ties the type names used in game content to the component classes that carry them out. Content
 * refers to a class by the string alone, so a class can be renamed as long as its string stays,
 * whereas a changed string leaves existing content pointing at nothing.
 */
#include "framework/progression/ProgressionComponents.h"

#include "engine/content/Content.h"
#include "framework/progression/ChallengesManager.h"
#include "framework/progression/GemManager.h"
#include "framework/progression/KeyManager.h"
#include "framework/progression/LevelManager.h"
#include "framework/progression/ProgressionConfig.h"
#include "framework/progression/ScoreManager.h"
#include "framework/progression/SkinManager.h"

void RegisterProgressionComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<Progression>("Progression");
    ComponentRegistry::Register<LevelManager>("LevelManager");
    ComponentRegistry::Register<GemManager>("GemManager");
    ComponentRegistry::Register<ScoreManager>("ScoreManager");
    ComponentRegistry::Register<KeyManager>("KeyManager");
    ComponentRegistry::Register<ChallengesManager>("ChallengesManager");
    ComponentRegistry::Register<SkinManager>("SkinManager");
}
