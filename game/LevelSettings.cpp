/*
 * Reads the named street looks from content, checks them as a whole, and puts one of them on the
 * scene. Load fills a LevelSettings and uses its own Find to reject duplicate names and an unknown
 * default, so lookups by empty name work once it returns. Find hands out pointers into the
 * settings vector: they stay valid only while that vector is neither changed nor destroyed.
 */
#include "game/LevelSettings.h"

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/UiBasics.h"

LevelSettings LevelSettings::Load() {
    LevelSettings out;
    engine::Assets::Read(ASSET, [&out](engine::FieldReader& r) {
        r.Required("default", out.defaultName);
        // The loop below indexes the list without further checks, so anything but an array has to
        // stop here.
        if (!r.Has("settings") || !r.Raw("settings").is_array())
            r.Fail("settings", "expected an array of settings");
        const engine::Json& list = r.Raw("settings");
        for (size_t i = 0; i < list.size(); ++i) {
            // The position goes into the messages, so a fault in the third entry is reported under
            // settings[2].
            const std::string where = "settings[" + std::to_string(i) + "]";
            if (!list[i].is_object())
                r.Fail("settings", "item " + std::to_string(i) + ": expected an object");
            engine::FieldReader e(list[i], r.File(), where, nullptr);
            LevelSetting s;
            e.Required("name", s.name);
            e.Optional("sky", s.sky);
            e.Optional("fogColor", s.fogColor);
            e.Optional("fogStart", s.fogStart);
            e.Optional("fogEnd", s.fogEnd);
            // Checked once both ends are read: 0.55 to 1.0 passes, 0.8 to 0.8 fails. Negating the
            // whole condition makes NaN fail too.
            if (!(s.fogStart >= 0 && s.fogStart < s.fogEnd))
                e.Fail("fogStart", "must be at least 0 and below fogEnd");
            e.Optional("lightRotation", s.lightRotation);
            e.Optional("lightColor", s.lightColor);
            e.Optional("lightIntensity", s.lightIntensity);
            e.Optional("ambient", s.ambient);
            // Must come before the push_back, or each setting would find itself and count as a
            // duplicate.
            if (out.Find(s.name)) e.Fail("name", "\"" + s.name + "\" is named twice");
            out.settings.push_back(s);
        }
        // Waits for the full list, since the default may be any entry in it.
        if (!out.Find(out.defaultName))
            r.Fail("default", "no setting is named \"" + out.defaultName + "\"");
    });
    return out;
}

const LevelSetting* LevelSettings::Find(const std::string& name) const {
    const std::string& wanted = name.empty() ? defaultName : name;
    for (const LevelSetting& s : settings)
        if (s.name == wanted) return &s;
    return nullptr;
}

std::string LevelSettings::Names() const {
    std::string names;
    for (const LevelSetting& s : settings) names += (names.empty() ? "" : ", ") + s.name;
    return names;
}

namespace {
// The first light in root order wins, so with several lights in the scene the order of the roots
// decides which one the setting changes.
engine::Light* SceneLight() {
    engine::Scene* scene = engine::World::Get().ActiveScene();
    if (!scene) return nullptr;
    for (size_t i = 0; i < scene->RootCount(); ++i)
        if (auto* light = scene->GetRoot(i)->GetComponentInChildren<engine::Light>()) return light;
    return nullptr;
}
}  // namespace

// A scene without a main camera or light skips that part; ambient light and fog are global and are
// set regardless.
void LevelSettings::Apply(const LevelSetting& s) {
    if (engine::Camera* camera = engine::Camera::Main()) camera->backgroundColor = s.sky;
    if (engine::Light* light = SceneLight()) {
        light->Obj()->SetRotation(s.lightRotation);
        light->color = s.lightColor;
        light->intensity = s.lightIntensity;
    }
    engine::RenderSettings::ambientLight = s.ambient;
    engine::RenderSettings::fogColor = s.fogColor;
    engine::RenderSettings::fogStart = s.fogStart;
    engine::RenderSettings::fogEnd = s.fogEnd;
}
