/*
 * Turns a level number into a content path and places a copy of the template found there at the
 * origin; a content error on the way is reported as fatal and becomes a null result.
 */
#include "framework/progression/LevelTemplates.h"

#include "engine/content/Content.h"

std::string LevelTemplates::Path(int32_t levelNumber) {
    return "Levels/Level" + std::to_string(levelNumber);
}

engine::SceneObject* LevelTemplates::Build(int32_t levelNumber) {
    const std::string path = Path(levelNumber);
    try {
        return engine::Instantiate(*engine::Resources::LoadTemplate(path), nullptr,
                                   engine::Vec3::Zero(), engine::Quat::Identity());
    } catch (const engine::ContentError& error) {
        engine::ReportFatalContentError("Level " + path + " could not be built: " + error.Line());
        return nullptr;
    }
}
