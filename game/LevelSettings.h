#pragma once

#include <string>
#include <vector>

#include "engine/math/Math.h"

// The look of a street: sky, fog, sunlight and ambient light. Levels name theirs; the names
// and values come from content/Config/LevelSettings.json.
struct LevelSetting {
    std::string name;
    engine::Color sky{0.53f, 0.71f, 0.85f, 1};
    engine::Color fogColor{0, 0, 0, 0};     // alpha 0: the sky's colour
    float fogStart = 0.55f, fogEnd = 1.0f;  // shares of the camera's far clip
    engine::Quat lightRotation;
    engine::Color lightColor{1, 0.96f, 0.88f, 1};
    float lightIntensity = 1;
    engine::Color ambient{0.45f, 0.45f, 0.5f, 1};
};

class LevelSettings {
public:
    static constexpr const char* ASSET = "LevelSettings";
    // Throws engine::ContentError naming the file and the entry at fault.
    static LevelSettings Load();
    // The setting of that name; an empty name is the default one. Null when unknown.
    const LevelSetting* Find(const std::string& name) const;
    // "a, b, c", for messages.
    std::string Names() const;
    // Puts the setting on the main camera, the scene's sunlight and the renderer's ambient
    // light and fog.
    static void Apply(const LevelSetting& setting);

    std::vector<LevelSetting> settings;
    std::string defaultName;
};
