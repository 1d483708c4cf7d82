#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/JsonParse.h"
#include "engine/core/Component.h"
#include "engine/core/ContentError.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"

namespace engine {

using Json = nlohmann::json;

// Value conversions from JSON; each throws std::runtime_error with a short reason.
void FromJsonValue(const Json& j, bool& out);
void FromJsonValue(const Json& j, int& out);
void FromJsonValue(const Json& j, int64_t& out);
void FromJsonValue(const Json& j, float& out);
void FromJsonValue(const Json& j, double& out);
void FromJsonValue(const Json& j, std::string& out);
void FromJsonValue(const Json& j, Vec2& out);
void FromJsonValue(const Json& j, Vec3& out);
void FromJsonValue(const Json& j, Color& out);
// Euler angles in degrees, [x, y, z].
void FromJsonValue(const Json& j, Quat& out);
template <class T>
void FromJsonValue(const Json& j, std::vector<T>& out) {
    if (!j.is_array()) throw std::runtime_error("expected an array");
    std::vector<T> v;
    v.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        T item{};
        try {
            FromJsonValue(j[i], item);
        } catch (const std::exception& e) {
            throw std::runtime_error("item " + std::to_string(i) + ": " + e.what());
        }
        v.push_back(std::move(item));
    }
    out = std::move(v);
}

struct BuildContext;

// Reads one component's (or asset's) fields; errors name file, object and field.
class FieldReader {
public:
    // `fieldPrefix` (a component type) is put before field names in messages.
    FieldReader(const Json& fields, std::string file, std::string objectPath, BuildContext* ctx,
                std::string fieldPrefix = "");

    bool Has(const char* name) const;
    const Json& Raw(const char* name) const;
    const std::string& File() const { return file_; }
    const std::string& ObjectPath() const { return object_; }

    // Leaves `out` untouched when the field is absent.
    template <class T>
    bool Optional(const char* name, T& out) {
        if (!Has(name)) return false;
        Convert(name, out);
        return true;
    }
    template <class T>
    void Required(const char* name, T& out) {
        if (!Has(name)) Fail(name, "missing required field");
        Convert(name, out);
    }
    // Enumerations by name (or by number).
    template <class E>
    bool OptionalEnum(const char* name, E& out,
                      const std::vector<std::pair<std::string, E>>& table) {
        if (!Has(name)) return false;
        const Json& j = Raw(name);
        if (j.is_number_integer()) {
            for (auto& [n, v] : table)
                if (static_cast<int64_t>(v) == j.get<int64_t>()) {
                    out = v;
                    return true;
                }
        }
        if (j.is_string())
            for (auto& [n, v] : table)
                if (n == j.get<std::string>()) {
                    out = v;
                    return true;
                }
        Fail(name, "unknown value " + Excerpt(j.dump()));
    }

    // A reference to an object of the same template (or scene), by child path.
    bool OptionalRef(const char* name, Ref<SceneObject>& out);
    void RequiredRef(const char* name, Ref<SceneObject>& out);
    template <class C>
    bool OptionalRef(const char* name, Ref<C>& out) {
        return RefImpl(name, false, [&out](SceneObject* o) -> bool {
            C* c = o->GetComponent<C>();
            out = c;
            return c != nullptr;
        });
    }
    template <class C>
    void RequiredRef(const char* name, Ref<C>& out) {
        RefImpl(name, true, [&out](SceneObject* o) -> bool {
            C* c = o->GetComponent<C>();
            out = c;
            return c != nullptr;
        });
    }
    template <class C>
    bool OptionalRefList(const char* name, std::vector<Ref<C>>& out) {
        if (!Has(name)) return false;
        const Json& j = Raw(name);
        if (!j.is_array()) Fail(name, "expected an array of object paths");
        out.assign(j.size(), Ref<C>());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_string()) Fail(name, "item " + std::to_string(i) + ": expected a path");
            std::string path = j[i].get<std::string>();
            auto* slot = &out[i];
            Defer(name, path, [slot](SceneObject* o) -> bool {
                if constexpr (std::is_same_v<C, SceneObject>) {
                    *slot = o;
                    return true;
                } else {
                    C* c = o->GetComponent<C>();
                    *slot = c;
                    return c != nullptr;
                }
            });
        }
        return true;
    }

    [[noreturn]] void Fail(const char* field, const std::string& why) const;

private:
    template <class T>
    void Convert(const char* name, T& out) {
        try {
            FromJsonValue(Raw(name), out);
        } catch (const ContentError&) {
            throw;
        } catch (const std::exception& e) {
            Fail(name, e.what());
        }
    }
    bool RefImpl(const char* name, bool required, std::function<bool(SceneObject*)> bind);
    void Defer(const char* name, const std::string& path, std::function<bool(SceneObject*)> bind);

    const Json& fields_;
    std::string file_, object_;
    BuildContext* ctx_;
    std::string prefix_;
};

// Maps a component type name used in content to a factory.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    static void Register(const std::string& typeName, Factory factory);
    template <class T>
    static void Register(const std::string& typeName) {
        Register(typeName, [] { return std::make_unique<T>(); });
    }
    static bool Has(const std::string& typeName);
    static std::unique_ptr<Component> Create(const std::string& typeName);
};

// An authored object tree that copies are made from ("Levels/Level7").
struct Template {
    std::string resourcePath;
    std::string file;  // for messages
    Json root;
};

class Resources {
public:
    // content/Resources/<path>.json, parsed once. Throws ContentError when missing or
    // malformed.
    static std::shared_ptr<const Template> LoadTemplate(const std::string& resourcePath);
    static bool Exists(const std::string& resourcePath);
};

// Builds a copy of a template under `parent` (or as a root of the active scene).
// Throws ContentError; nothing is left behind on failure.
SceneObject* Instantiate(const Template& t, SceneObject* parent = nullptr, Vec3 position = {},
                         Quat rotation = {});
// Builds the roots of a scene description into `scene`.
void BuildScene(const Json& sceneJson, const std::string& file, Scene* scene);

// Configuration assets: content/Config/<Name>.json, with --config overrides applied.
class Assets {
public:
    static Json Load(const std::string& name);
    // "content/Config/<name>.json", the label messages use.
    static std::string FileLabel(const std::string& name);
    // Loads the asset and hands `read` a reader over it naming that file and the asset.
    static void Read(const std::string& name, const std::function<void(FieldReader&)>& read);
    // A settings record with a Read(FieldReader&), read from the asset.
    template <class T>
    static T LoadAs(const std::string& name) {
        T record;
        Read(name, [&record](FieldReader& r) { record.Read(r); });
        return record;
    }
    // "AppConfig.ads" = false. Values are JSON when they parse as JSON, else text.
    static void SetOverride(const std::string& assetDotField, const std::string& value);
    // Empty when every override names an existing asset and field.
    static std::string ValidateOverrides();
};

// Asynchronous scene load with held activation.
class SceneLoad {
public:
    float Progress() const;  // up to 0.9 while activation is held
    bool IsDone() const { return done_; }
    void AllowActivation(bool allow) { allowActivation_ = allow; }
    bool ActivationAllowed() const { return allowActivation_; }
    const std::string& SceneName() const { return name_; }
    // Set when the file could not be read (the old scene stays) or built (the old scene is
    // already replaced, the new one partly built); either ends the run as a content error.
    const std::string& Error() const { return error_; }

private:
    friend class SceneLoader;
    std::string name_;
    bool allowActivation_ = true;
    bool done_ = false;
    std::string error_;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

class SceneLoader {
public:
    // Reads and parses content/Scenes/<name>.json on a worker thread.
    static std::shared_ptr<SceneLoad> LoadAsync(const std::string& name);
    // Synchronous load (boot, tests). Throws ContentError.
    static void Load(const std::string& name);
    // Called by the frame loop: activates finished loads that are allowed to.
    static void Poll();
    static std::string ActiveSceneName();
    // Loads finish in a fixed number of frames (headless runs on the virtual clock).
    static void SetDeterministic(bool on);
};

}  // namespace engine
