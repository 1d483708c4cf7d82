#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Component.h"
#include "framework/core/Events.h"
#include "framework/core/SingleInstance.h"
#include "game/LevelSettings.h"

class Level;

// Builds the level scene: on LoadLevel the current level is replaced by a fresh copy of
// the template "Levels/Level<number>".
class LevelGenerator : public SingleInstance<LevelGenerator> {
public:
    static std::string TemplatePath(int32_t levelNumber);
    // The template's file under the content folder.
    static std::filesystem::path TemplateFile(int32_t levelNumber);
    // Reads the template without building it and checks that it names a setting of
    // `settings`; throws engine::ContentError naming the file and the field at fault.
    static void CheckTemplate(const LevelSettings& settings, int32_t levelNumber);

    void OnFirstRun() override;
    void OnLoadLevel(const Events::Progression::LoadLevel& e);

    // The setting of the last level built; null before one.
    const LevelSetting* CurrentSetting() const { return currentSetting_; }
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
    // The level's setting, or a content error naming the setting and the level.
    static const LevelSetting* SettingOf(const LevelSettings& settings, const std::string& name,
                                         const std::string& file, const std::string& level);

    LevelSettings settings_;
    const LevelSetting* currentSetting_ = nullptr;
};
