#include "game/LevelGenerator.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "framework/core/EventManager.h"
#include "framework/core/Utils/DSceneObject.h"
#include "framework/progression/LevelManager.h"
#include "framework/progression/LevelTemplates.h"
#include "framework/progression/SkinManager.h"
#include "game/GameSkins.h"
#include "game/Level.h"
#include "game/TemplateStamp.h"

using engine::Log;

std::string LevelGenerator::TemplatePath(int32_t levelNumber) {
    return LevelTemplates::Path(levelNumber);
}

std::filesystem::path LevelGenerator::TemplateFile(int32_t levelNumber) {
    return engine::DataPaths::Content() / "Resources" / (TemplatePath(levelNumber) + ".json");
}

void LevelGenerator::OnFirstRun() {
    CheckTemplates();
    EventManager::instance->AddListener<Events::Progression::LoadLevel>(
        this, std::function<void(const Events::Progression::LoadLevel&)>(
                  [this](const Events::Progression::LoadLevel& e) { OnLoadLevel(e); }));
    // A skin put on in the shop shows at once on the level waiting behind it.
    SkinManager::onEquippedChanged = [] {
        if (instance) GameSkins::ApplyTo(instance->CurrentLevel());
    };
}

namespace {
const std::string* StringField(const engine::Json& object, const char* key) {
    // The order matters: the key is indexed only once the value is known to be an object that
    // contains it.
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return nullptr;
    // Points into the JSON itself, so it is valid only as long as that object lives unchanged.
    return object[key].get_ptr<const std::string*>();
}

// The template's root name, for messages.
std::string RootName(const engine::Template& t) {
    const std::string* name = StringField(t.root, "name");
    return name ? *name : t.resourcePath;
}

// The "setting" field of the template's Level component; empty when it has none.
std::string SettingField(const engine::Template& t) {
    if (!t.root.is_object() || !t.root.contains("components")) return "";
    const engine::Json& components = t.root["components"];
    if (!components.is_array()) return "";
    for (const engine::Json& c : components) {
        const std::string* type = StringField(c, "type");
        if (!type || *type != "Level" || !c.contains("setting")) continue;
        if (const std::string* setting = StringField(c, "setting")) return *setting;
        // A setting of the wrong type is an error and not the same as a missing one, which would
        // quietly give the default look.
        throw engine::ContentError(t.file, RootName(t), "Level.setting", "expected a string");
    }
    return "";
}
}  // namespace

const LevelSetting* LevelGenerator::SettingOf(const LevelSettings& settings,
                                              const std::string& name, const std::string& file,
                                              const std::string& level) {
    if (const LevelSetting* s = settings.Find(name)) return s;
    throw engine::ContentError(file, level, "Level.setting",
                               "unknown setting \"" + name + "\" (" +
                                   engine::Assets::FileLabel(LevelSettings::ASSET) + " names " +
                                   settings.Names() + ")");
}

void LevelGenerator::CheckTemplate(const LevelSettings& settings, int32_t levelNumber) {
    // Whole trees are built only for the level being played.
    auto t = engine::Resources::LoadTemplateOutline(TemplatePath(levelNumber));
    SettingOf(settings, SettingField(*t), t->file, RootName(*t));
}

void LevelGenerator::CheckTemplates() {
    // Found at start, not when a player reaches the level: every template the schedule can
    // ask for is there and reads, and names a setting that exists.
    try {
        settings_ = LevelSettings::Load();
    } catch (const engine::ContentError& error) {
        engine::ReportFatalContentError(error.Line());
        return;
    }
    auto* levels = LevelManager::instance;
    if (!levels) return;
    const int32_t count = std::max(levels->GetCommonLevelCount(), levels->GetBonusLevelCount());
    // The build checked the shipped templates; only those changed since are read here.
    const TemplateStamp stamp = TemplateStamp::Find(settings_.Names());
    // The folder's path is built once: this loop runs for every level at every start.
    const std::string folder = TemplateFile(1).parent_path().string() + "/";
    std::string name, file;
    for (int32_t n = 1; n <= count; ++n) {
        name.assign("Level").append(std::to_string(n)).append(".json");
        file.assign(folder).append(name);
        if (stamp.Vouches(file.c_str(), name)) continue;
        try {
            CheckTemplate(settings_, n);
        } catch (const engine::ContentError& error) {
            engine::ReportFatalContentError(error.Line());
            return;
        }
    }
}

void LevelGenerator::Clear() {
    if (level) Utils::DSceneObject::DestroySafe(level.Get());
    level.Reset();
    currentlevel.Reset();
    car.Reset();
}

void LevelGenerator::OnLoadLevel(const Events::Progression::LoadLevel& e) {
    Clear();
    if (!engine::FatalContentError().empty()) return;  // the run ends this frame
    loadedTemplateNumber = e.levelNumber;
    loadedLevelType = e.levelType;
    const std::string path = TemplatePath(e.levelNumber);
    engine::SceneObject* built = LevelTemplates::Build(e.levelNumber);
    if (!built) return;
    Level* component = built->GetComponent<Level>();
    std::string problem = component ? component->Validate() : "a Level component on its root";
    if (!problem.empty()) {
        // Half a level would leave a villain without a path or a car to reach.
        engine::ReportFatalContentError("Level " + path + " could not be built: it lacks " +
                                        problem);
        Utils::DSceneObject::DestroySafe(built);
        return;
    }
    try {
        currentSetting_ = SettingOf(settings_, component->setting,
                                    engine::Resources::LoadTemplate(path)->file, built->GetName());
    } catch (const engine::ContentError& error) {
        engine::ReportFatalContentError("Level " + path + " could not be built: " + error.Line());
        Utils::DSceneObject::DestroySafe(built);
        return;
    }
    LevelSettings::Apply(*currentSetting_);
    component->SetBonus(e.levelType == LevelType::BONUS);
    level = built;
    currentlevel = component;
    car = component->car;
    if (engine::Trace::Enabled()) {
        engine::Trace::Line("level " + path);
        engine::Trace::Line("street " + currentSetting_->name);
    }
    GameSkins::ApplyTo(component);
}
