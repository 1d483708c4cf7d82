#include "game/LevelGenerator.h"

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "framework/core/EventManager.h"
#include "framework/core/Utils/DSceneObject.h"
#include "game/Level.h"

using engine::Log;

std::string LevelGenerator::TemplatePath(int32_t levelNumber) {
    return "Levels/Level" + std::to_string(levelNumber);
}

void LevelGenerator::OnFirstRun() {
    EventManager::instance->AddListener<Events::Progression::LoadLevel>(
        this, std::function<void(const Events::Progression::LoadLevel&)>(
                  [this](const Events::Progression::LoadLevel& e) { OnLoadLevel(e); }));
}

void LevelGenerator::Clear() {
    if (level) Utils::DSceneObject::DestroySafe(level.Get());
    level.Reset();
    currentlevel.Reset();
    car.Reset();
}

void LevelGenerator::OnLoadLevel(const Events::Progression::LoadLevel& e) {
    Clear();
    loadedTemplateNumber = e.levelNumber;
    loadedLevelType = e.levelType;
    const std::string path = TemplatePath(e.levelNumber);
    engine::SceneObject* built = nullptr;
    try {
        built = engine::Instantiate(*engine::Resources::LoadTemplate(path), nullptr,
                                    engine::Vec3::Zero(), engine::Quat::Identity());
    } catch (const engine::ContentError& error) {
        Log::Error("Level " + path + " could not be built: " + error.Line());
        return;
    }
    Level* component = built->GetComponent<Level>();
    std::string problem = component ? component->Validate() : "a Level component on its root";
    if (!problem.empty()) {
        // Half a level would leave a villain without a path or a car to reach.
        Log::Error("Level " + path + " could not be built: it lacks " + problem);
        Utils::DSceneObject::DestroySafe(built);
        return;
    }
    component->SetBonus(e.levelType == LevelType::BONUS);
    level = built;
    currentlevel = component;
    car = component->car;
    if (engine::Trace::Enabled()) engine::Trace::Line("level " + path);
}
