#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "framework/core/Events.h"
#include "framework/core/SingleInstance.h"

class Level;

// Builds the level scene: on LoadLevel the current level is replaced by a fresh copy of
// the template "Levels/Level<number>".
class LevelGenerator : public SingleInstance<LevelGenerator> {
public:
    static std::string TemplatePath(int32_t levelNumber);

    void OnFirstRun() override;
    void OnLoadLevel(const Events::Progression::LoadLevel& e);

    // Null when no level could be built.
    Level* CurrentLevel() const { return currentlevel.Get(); }

    engine::Ref<engine::SceneObject> level;
    engine::Ref<Level> currentlevel;
    engine::Ref<engine::SceneObject> car;
    // What the last LoadLevel asked for.
    int32_t loadedTemplateNumber = -1;
    LevelType loadedLevelType = LevelType::COMMON;

private:
    // A template the schedule can ask for that is missing or broken is a content error.
    void CheckTemplates();
    void Clear();
};
