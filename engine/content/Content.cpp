/*
 * Turns JSON files into object trees, scenes and settings values. BuildNode walks a node and its
 * children, creating objects and components, while FieldReader converts their fields and queues
 * object references in a BuildContext; ResolvePending binds those once the tree exists.
 * Instantiate and BuildScene wrap that sequence between the World's BeginBuild and EndBuild and
 * tear down what was made on failure. Scene files can be parsed on a worker thread, but scenes are
 * replaced and built in Poll. The template cache, overrides and loader state are held per World.
 */
#include "engine/content/Content.h"

#include "engine/content/JsonParse.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"

namespace engine {

namespace fs = std::filesystem;

ContentError::ContentError(std::string file, std::string object, std::string field,
                           const std::string& what)
    : std::runtime_error(what),
      file_(std::move(file)),
      object_(std::move(object)),
      field_(std::move(field)) {}

// Empty parts are skipped. File "a.json", object "Door", field "layer" and reason "unknown layer
// 40" give "content error: a.json: object Door: field layer: unknown layer 40".
std::string ContentError::Line() const {
    std::string s = "content error: " + file_;
    if (!object_.empty()) s += ": object " + object_;
    if (!field_.empty()) s += ": field " + field_;
    return s + ": " + what();
}

// ---- value conversions

namespace {
std::string TypeOf(const Json& j) {
    return j.type_name();
}
// Throws a plain runtime_error, because a conversion knows neither file nor object;
// FieldReader::Convert catches it and adds them through Fail.
void Expect(bool ok, const char* what, const Json& j) {
    if (!ok) throw std::runtime_error(std::string("expected ") + what + ", found " + TypeOf(j));
}
float Num(const Json& j) {
    Expect(j.is_number(), "a number", j);
    return j.get<float>();
}
// `out` must have room for maxN floats. Entries beyond the array's length keep the caller's
// values, which is how a colour without alpha gets its default.
void FloatArray(const Json& j, float* out, size_t minN, size_t maxN, const char* what) {
    Expect(j.is_array() && j.size() >= minN && j.size() <= maxN, what, j);
    for (size_t i = 0; i < j.size(); ++i) out[i] = Num(j[i]);
}
}  // namespace

void FromJsonValue(const Json& j, bool& out) {
    Expect(j.is_boolean(), "true or false", j);
    out = j.get<bool>();
}
void FromJsonValue(const Json& j, int& out) {
    // A number written as 2.0 is stored as floating point and is refused here.
    Expect(j.is_number_integer(), "an integer", j);
    // Read at 64 bits first, so 3000000000 is reported as out of range instead of being cut down
    // to a different int.
    auto v = j.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("integer out of range");
    out = static_cast<int>(v);
}
void FromJsonValue(const Json& j, int64_t& out) {
    Expect(j.is_number_integer(), "an integer", j);
    out = j.get<int64_t>();
}
void FromJsonValue(const Json& j, float& out) {
    out = Num(j);
}
void FromJsonValue(const Json& j, double& out) {
    Expect(j.is_number(), "a number", j);
    out = j.get<double>();
}
void FromJsonValue(const Json& j, std::string& out) {
    Expect(j.is_string(), "a string", j);
    out = j.get<std::string>();
}
void FromJsonValue(const Json& j, Vec2& out) {
    float v[2];
    FloatArray(j, v, 2, 2, "[x, y]");
    out = {v[0], v[1]};
}
void FromJsonValue(const Json& j, Vec3& out) {
    float v[3];
    FloatArray(j, v, 3, 3, "[x, y, z]");
    out = {v[0], v[1], v[2]};
}
void FromJsonValue(const Json& j, Color& out) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        // The length check comes before the parsing: 7 characters means no alpha, 9 means alpha is
        // present, and the substr calls below stay inside the string.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            throw std::runtime_error("expected a colour \"#rrggbb\" or [r, g, b, a]");
        auto hex = [&](size_t i) {
            try {
                // Takes two digits from position i. "#ff8000" gives 255/255 = 1, 128/255 = about
                // 0.502 and 0/255 = 0, with alpha 1 since there is no fourth pair.
                return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
            } catch (...) {
                throw std::runtime_error("bad hex colour " + s);
            }
        };
        out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return;
    }
    // Alpha starts at 1, so [1, 0, 0] is opaque red; FloatArray overwrites it when a fourth number
    // is given.
    float v[4] = {0, 0, 0, 1};
    FloatArray(j, v, 3, 4, "a colour [r, g, b, a]");
    out = {v[0], v[1], v[2], v[3]};
}
void FromJsonValue(const Json& j, Quat& out) {
    Vec3 e;
    FromJsonValue(j, e);
    out = Quat::Euler(e);
}

// ---- building

struct BuildContext {
    std::string file;
    SceneObject* root = nullptr;  // template root; null for a scene
    Scene* scene = nullptr;
    struct Pending {
        // `objectPath` and `field` say who holds the reference and serve error messages; `path` is
        // what gets looked up.
        std::string objectPath, field, path;
        // Stores the found object in the waiting field; returns false when the object lacks the
        // component the field needs.
        std::function<bool(SceneObject*)> bind;
    };
    std::vector<Pending> pending;
};

// `fields` is kept by reference, so the JSON must outlive the reader. A null `ctx` means object
// references are refused.
FieldReader::FieldReader(const Json& fields, std::string file, std::string objectPath,
                         BuildContext* ctx, std::string fieldPrefix)
    : fields_(fields),
      file_(std::move(file)),
      object_(std::move(objectPath)),
      ctx_(ctx),
      prefix_(std::move(fieldPrefix)) {}

bool FieldReader::Has(const char* name) const {
    // In a component, "type" is the component's type name, never one of its fields.
    if (!prefix_.empty() && std::string_view(name) == "type")
        Fail(name, "\"type\" names the component; a field needs another name");
    // An explicit null counts as absent: an optional field keeps its default and a required one
    // fails as missing.
    return fields_.is_object() && fields_.contains(name) && !fields_[name].is_null();
}

const Json& FieldReader::Raw(const char* name) const {
    // Throws the JSON library's own exception when the name is absent, so call Has first.
    return fields_.at(name);
}

void FieldReader::Fail(const char* field, const std::string& why) const {
    // With prefix "Door" and field "speed" the message names "Door.speed"; without a prefix just
    // "speed".
    throw ContentError(file_, object_, prefix_.empty() ? field : prefix_ + "." + field, why);
}

bool FieldReader::OptionalRef(const char* name, Ref<SceneObject>& out) {
    // `out` is captured by reference and written later, in ResolvePending. It must stay at the
    // same address until the build ends, so pass a member of the component, not a local variable.
    return RefImpl(name, false, [&out](SceneObject* o) {
        out = o;
        return true;
    });
}

void FieldReader::RequiredRef(const char* name, Ref<SceneObject>& out) {
    RefImpl(name, true, [&out](SceneObject* o) {
        out = o;
        return true;
    });
}

// Returns whether the field was present. True does not mean bound yet: the lookup is only queued,
// and a path that leads nowhere fails later in ResolvePending.
bool FieldReader::RefImpl(const char* name, bool required, std::function<bool(SceneObject*)> bind) {
    if (!Has(name)) {
        if (required) Fail(name, "missing required field");
        return false;
    }
    const Json& j = Raw(name);
    if (!j.is_string()) Fail(name, "expected an object path");
    Defer(name, j.get<std::string>(), std::move(bind));
    return true;
}

void FieldReader::Defer(const char* name, const std::string& path,
                        std::function<bool(SceneObject*)> bind) {
    // Configuration assets are read without a context, as there is no object tree to search.
    if (!ctx_) Fail(name, "object references are not allowed here");
    ctx_->pending.push_back(
        {object_, prefix_.empty() ? name : prefix_ + "." + name, path, std::move(bind)});
}

namespace {

std::mutex g_registryMutex;
std::unordered_map<std::string, ComponentRegistry::Factory>& Registry() {
    // Created on the first call, so registrations made during another file's static initialisation
    // find the map ready.
    static std::unordered_map<std::string, ComponentRegistry::Factory> r;
    return r;
}

void ResolvePending(BuildContext& ctx);

// `created`, when given, is set as soon as the node's object exists, so a caller can remove
// a half-built tree when a later field fails.
SceneObject* BuildNode(const Json& node, SceneObject* parent, BuildContext& ctx,
                       const std::string& parentPath, SceneObject** created = nullptr) {
    if (!node.is_object())
        throw ContentError(ctx.file, parentPath, "children", "expected an object");
    // The name is checked first because the object's path, and so every later message about it, is
    // made from it.
    if (!node.contains("name") || !node["name"].is_string())
        throw ContentError(ctx.file, parentPath.empty() ? "(root)" : parentPath + "/?", "name",
                           "every object needs a name");
    std::string name = node["name"].get<std::string>();
    if (node.contains("template")) {
        // A copy of another template in place, named and placed by this node.
        FieldReader tr(node, ctx.file, parentPath.empty() ? name : parentPath + "/" + name, &ctx);
        std::string resource;
        tr.Required("template", resource);
        std::shared_ptr<const Template> t;
        try {
            // A load failure is rethrown as an error of this node's "template" field, so the
            // message names both the including file and the included one.
            t = Resources::LoadTemplate(resource);
        } catch (const ContentError& e) {
            tr.Fail("template", e.Line());
        }
        // Shared by the nested BuildNode calls on this thread. The outermost include sees 0 and
        // the seventeenth nested one sees 16 and fails, which stops a template that includes
        // itself from recursing without end.
        static thread_local int includeDepth = 0;
        if (includeDepth >= 16) tr.Fail("template", "templates include each other too deeply");
        struct DepthGuard {
            int& d;
            DepthGuard(int& x) : d(++x) {}
            // Runs on exceptions too, so a failed include does not leave the count raised for
            // later builds on this thread.
            ~DepthGuard() { --d; }
        } guard(includeDepth);
        // The included template gets its own context, so its reference paths are looked up from
        // its own root and its errors name its own file.
        BuildContext inner;
        inner.file = t->file;
        SceneObject* o = nullptr;
        if (parent) {
            // The empty parent path restarts object paths at the included root. `created` is
            // handed on because the object is made in the nested call, possibly several includes
            // down.
            o = BuildNode(t->root, parent, inner, "", created);
        } else {
            // A root object is made through the context's scene, so the nested build needs it
            // while it runs.
            inner.scene = ctx.scene;
            o = BuildNode(t->root, nullptr, inner, "", created);
            inner.scene = nullptr;
        }
        inner.root = o;
        // Must happen here, since `inner` and its queue are gone when this branch returns.
        ResolvePending(inner);
        // This node's name replaces the template's own, before the outer context resolves paths
        // that may go through it.
        o->SetName(name);
        o->SetSourceFile(t->file);
        Vec3 v;
        Quat q;
        // Fields absent here leave the template's values in place. Components and children written
        // on an including node are not read.
        if (tr.Optional("position", v)) o->SetLocalPosition(v);
        if (tr.Optional("rotation", q)) o->SetLocalRotation(q);
        if (tr.Optional("scale", v)) o->SetLocalScale(v);
        bool active = true;
        if (tr.Optional("active", active)) o->SetActive(active);
        return o;
    }
    SceneObject* o = parent ? SceneObject::Create(name, parent) : ctx.scene->NewRoot(name);
    // Set before any field is read, so the caller still has the object if one of the reads below
    // throws.
    if (created) *created = o;
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    FieldReader r(node, ctx.file, path, &ctx);
    Vec3 v;
    Quat q;
    if (r.Optional("position", v)) o->SetLocalPosition(v);
    if (r.Optional("rotation", q)) o->SetLocalRotation(q);
    if (r.Optional("scale", v)) o->SetLocalScale(v);
    bool active = true;
    r.Optional("active", active);
    // Set even when the field is absent, with true as the default; an including node, by contrast,
    // changes it only when the field is given.
    o->SetActive(active);
    if (r.Has("layer")) {
        const Json& l = r.Raw("layer");
        // Accepts a number or a layer name. Other JSON types become -1 and fail the range check
        // below, as does a number such as 32.
        int layer = l.is_number_integer() ? l.get<int>()
                    : l.is_string()       ? Layers::NameToLayer(l.get<std::string>())
                                          : -1;
        if (layer < 0 || layer > 31) r.Fail("layer", "unknown layer " + l.dump());
        o->SetLayer(layer);
    }
    // Tested with contains, not Has, so an explicit null here is an error rather than an absent
    // field.
    if (node.contains("components")) {
        const Json& comps = node["components"];
        if (!comps.is_array()) r.Fail("components", "expected an array");
        for (size_t i = 0; i < comps.size(); ++i) {
            const Json& cj = comps[i];
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                throw ContentError(ctx.file, path, "components[" + std::to_string(i) + "].type",
                                   "every component needs a type name");
            std::string type = cj["type"].get<std::string>();
            auto c = ComponentRegistry::Create(type);
            if (!c)
                throw ContentError(ctx.file, path, "components[" + std::to_string(i) + "].type",
                                   "unknown component type \"" + type + "\"");
            // The object takes ownership, and the raw pointer stays usable for reading. The
            // component is attached before Read runs, and its reference fields must not move until
            // they are bound.
            Component* raw = o->AddComponent(std::move(c));
            FieldReader fr(cj, ctx.file, path, &ctx, type);
            raw->Read(fr);
        }
    }
    if (node.contains("children")) {
        const Json& ch = node["children"];
        if (!ch.is_array()) r.Fail("children", "expected an array");
        // Children come after the components, so a component may name a child that does not exist
        // yet; its reference waits in the shared context.
        for (const Json& c : ch) BuildNode(c, o, ctx, path);
    }
    return o;
}

// Call after the whole tree is built. It stops at the first reference that cannot be bound; fields
// bound before that keep their values.
void ResolvePending(BuildContext& ctx) {
    for (auto& p : ctx.pending) {
        SceneObject* target = nullptr;
        if (ctx.root) {
            // In a template, an empty path or "." means the root itself. In a scene there is no
            // single root, so each path goes to the scene's lookup.
            target = (p.path.empty() || p.path == ".") ? ctx.root : ctx.root->FindOrNull(p.path);
        } else if (ctx.scene) {
            target = ctx.scene->FindOrNull(p.path);
        }
        if (!target)
            throw ContentError(ctx.file, p.objectPath, p.field, "no object at \"" + p.path + "\"");
        if (!p.bind(target))
            throw ContentError(ctx.file, p.objectPath, p.field,
                               "the object at \"" + p.path + "\" lacks the expected component");
    }
    ctx.pending.clear();
}

Json ParseFile(const fs::path& path, const std::string& label) {
    std::string text;
    std::string err;
    if (!ReadFile(path, text, &err))
        throw ContentError(label, "", "", "cannot read file (" + err + ")");
    std::string why;
    auto j = ParseJson(text, why);
    if (!j) throw ContentError(label, "", "", "malformed JSON: " + why);
    return std::move(*j);
}

std::string RelativeLabel(const fs::path& p) {
    std::error_code ec;
    // Gives a path starting at the content directory's own name, which keeps messages free of the
    // machine's install location; the full path is the fallback.
    auto rel = fs::relative(p, DataPaths::Content().parent_path(), ec);
    return ec || rel.empty() ? p.string() : rel.string();
}

}  // namespace

void ComponentRegistry::Register(const std::string& typeName, Factory factory) {
    std::lock_guard lock(g_registryMutex);
    Registry()[typeName] = std::move(factory);
}

bool ComponentRegistry::Has(const std::string& typeName) {
    std::lock_guard lock(g_registryMutex);
    return Registry().count(typeName) > 0;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) {
    Factory f;
    {
        std::lock_guard lock(g_registryMutex);
        auto it = Registry().find(typeName);
        if (it == Registry().end()) return nullptr;
        f = it->second;
    }
    // Called on a copy after the lock is released, so a factory that itself uses the registry does
    // not deadlock.
    return f();
}

// ---- templates

namespace {
// Parsed templates of the current World.
struct TemplateCacheState {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const Template>> templates;
};
TemplateCacheState& TemplateCache() {
    return WorldServices().Get<TemplateCacheState>();
}
fs::path TemplatePath(const std::string& resourcePath) {
    return DataPaths::Content() / "Resources" / (resourcePath + ".json");
}
bool SafeResourcePath(const std::string& p) {
    // Resource paths name packaged files only.
    return !p.empty() && p.find("..") == std::string::npos && p[0] != '/' &&
           p.find('\\') == std::string::npos;
}
}  // namespace

std::shared_ptr<const Template> Resources::LoadTemplate(const std::string& resourcePath) {
    TemplateCacheState& cache = TemplateCache();
    {
        // The lock covers only the lookup, not the file reading below.
        std::lock_guard lock(cache.mutex);
        auto it = cache.templates.find(resourcePath);
        if (it != cache.templates.end()) return it->second;
    }
    if (!SafeResourcePath(resourcePath))
        throw ContentError(resourcePath, "", "", "not a resource path");
    fs::path path = TemplatePath(resourcePath);
    std::string label = RelativeLabel(path);
    if (!fs::exists(path)) throw ContentError(label, "", "", "template not found");
    auto t = std::make_shared<Template>();
    t->resourcePath = resourcePath;
    t->file = label;
    t->root = ParseFile(path, label);
    if (!t->root.is_object()) throw ContentError(label, "", "", "a template is one JSON object");
    // Two threads that miss together both parse the file. The later one replaces the cache entry,
    // and the shared pointers keep both copies valid for their holders.
    std::lock_guard lock(cache.mutex);
    cache.templates[resourcePath] = t;
    return t;
}

bool Resources::Exists(const std::string& resourcePath) {
    return SafeResourcePath(resourcePath) && fs::exists(TemplatePath(resourcePath));
}

SceneObject* Instantiate(const Template& t, SceneObject* parent, Vec3 position, Quat rotation) {
    World& w = World::Get();
    BuildContext ctx;
    ctx.file = t.file;
    // Each BeginBuild here is matched by one EndBuild, on the success path and in the catch block.
    w.BeginBuild();
    SceneObject* root = nullptr;
    try {
        if (parent) {
            // `root` is passed as `created` too. If BuildNode throws, the assignment never
            // happens, but `root` already points to the half-built object, or is null if none was
            // made.
            root = BuildNode(t.root, parent, ctx, "", &root);
        } else {
            ctx.scene = w.ActiveScene();
            root = BuildNode(t.root, nullptr, ctx, "", &root);
            ctx.scene = nullptr;
        }
        ctx.root = root;
        root->SetSourceFile(t.file);
        // The arguments replace the position and rotation authored in the template, even when the
        // caller leaves them at their defaults. The authored scale stays.
        root->SetLocalPosition(position);
        root->SetLocalRotation(rotation);
        ResolvePending(ctx);
    } catch (...) {
        w.EndBuild(nullptr);
        if (root) {
            // Destroying the root takes its children with it; the flush carries that out before
            // the error reaches the caller.
            w.RequestDestroy(root);
            w.FlushDestroyed();
        }
        throw;
    }
    w.EndBuild(root);
    return root;
}

void BuildScene(const Json& sceneJson, const std::string& file, Scene* scene) {
    if (!sceneJson.is_object() || !sceneJson.contains("objects") ||
        !sceneJson["objects"].is_array())
        throw ContentError(file, "", "objects", "a scene is an object with an \"objects\" array");
    World& w = World::Get();
    BuildContext ctx;
    ctx.file = file;
    ctx.scene = scene;
    w.BeginBuild();
    std::vector<SceneObject*> roots;
    try {
        for (const Json& node : sceneJson["objects"]) {
            roots.push_back(BuildNode(node, nullptr, ctx, ""));
            // A root made from a template already carries that template's file and keeps it.
            if (roots.back()->SourceFile().empty()) roots.back()->SetSourceFile(file);
        }
        ResolvePending(ctx);
    } catch (...) {
        w.EndBuild(nullptr);
        // Empties the whole scene, not just the roots built here, so do not build into a scene
        // whose objects must survive a failure.
        scene->DestroyAll();
        w.FlushDestroyed();
        throw;
    }
    w.EndBuild(nullptr);
    // Hooks wait until all roots exist and references are bound, so a hook on the first root can
    // use an object from the last.
    for (SceneObject* r : roots) w.RunCreatedHooks(r);
}

// ---- configuration assets

namespace {
// --config overrides of the current World, by asset and field.
struct OverridesState {
    std::map<std::string, std::map<std::string, Json>> byAsset;
};
std::map<std::string, std::map<std::string, Json>>& Overrides() {
    return WorldServices().Get<OverridesState>().byAsset;
}
fs::path AssetPath(const std::string& name) {
    return DataPaths::Content() / "Config" / (name + ".json");
}
}  // namespace

Json Assets::Load(const std::string& name) {
    fs::path path = AssetPath(name);
    std::string label = RelativeLabel(path);
    if (!SafeResourcePath(name) || !fs::exists(path))
        throw ContentError(label, name, "", "configuration asset not found");
    Json j = ParseFile(path, label);
    if (!j.is_object())
        throw ContentError(label, name, "", "a configuration asset is one JSON object");
    // An override replaces the whole top-level value and is not merged into it. The file is parsed
    // afresh on each call, so overrides set later show up in the next Load.
    auto it = Overrides().find(name);
    if (it != Overrides().end())
        for (auto& [field, value] : it->second) j[field] = value;
    return j;
}

std::string Assets::FileLabel(const std::string& name) {
    return "content/Config/" + name + ".json";
}

void Assets::Read(const std::string& name, const std::function<void(FieldReader&)>& read) {
    Json j = Load(name);
    // `j` lives in this function, so `read` must not keep the reader or references into it.
    FieldReader r(j, FileLabel(name), name, nullptr);
    read(r);
}

void Assets::SetOverride(const std::string& assetDotField, const std::string& value) {
    // Splits at the first dot: "AppConfig.ads.x" is asset "AppConfig" with the single top-level
    // field "ads.x". Without a dot the field is empty, which ValidateOverrides reports.
    auto dot = assetDotField.find('.');
    std::string asset = assetDotField.substr(0, dot);
    std::string field = dot == std::string::npos ? "" : assetDotField.substr(dot + 1);
    std::string why;
    auto parsed = ParseJson(value, why);
    // false becomes a boolean and 12 a number, while hello is not JSON and is kept as a string.
    Json v = parsed ? std::move(*parsed) : Json(value);
    Overrides()[asset][field] = v;
}

std::string Assets::ValidateOverrides() {
    for (auto& [asset, fields] : Overrides()) {
        fs::path path = AssetPath(asset);
        if (!SafeResourcePath(asset) || !fs::exists(path))
            return "--config: no configuration asset named \"" + asset + "\"";
        Json j;
        try {
            // Parses the file directly instead of calling Load, which would already have merged
            // the override in and made an unknown field look present.
            j = ParseFile(path, RelativeLabel(path));
        } catch (const ContentError& e) {
            return e.Line();
        }
        for (auto& [field, value] : fields) {
            if (field.empty()) return "--config: expected ASSET.FIELD=VALUE for \"" + asset + "\"";
            if (!j.is_object() || !j.contains(field))
                return "--config: " + asset + " has no field \"" + field + "\"";
            // The JSON library has separate types for signed, unsigned and floating-point numbers,
            // so numbers are accepted for one another: 2 may override 1.5.
            if (j[field].type() != value.type() && !(j[field].is_number() && value.is_number()))
                return "--config: " + asset + "." + field + " expects a " + j[field].type_name() +
                       ", got " + Excerpt(value.dump());
        }
    }
    return "";
}

// ---- scenes

namespace {
// The scene loading of the current World: the first fatal content error, the loads not
// activated yet, the threads parsing their files, and whether loads finish in a fixed number
// of frames. The threads are joined when their load is picked up, or at the latest when the
// World ends, so no parse outlives it.
struct SceneLoaderState {
    std::string fatal;
    std::vector<std::shared_ptr<SceneLoad>> pending;
    std::vector<std::pair<const void*, std::thread>> workers;  // by the load's shared state
    bool deterministic = false;
    ~SceneLoaderState() {
        // A std::thread destroyed while still joinable ends the process, so leftover workers are
        // joined here.
        for (auto& w : workers) w.second.join();
    }
    void Join(const void* load) {
        for (auto it = workers.begin(); it != workers.end(); ++it)
            if (it->first == load) {
                // Blocks until the worker has returned; the entry may be erased only after that.
                // An unknown key does nothing.
                it->second.join();
                workers.erase(it);
                return;
            }
    }
};
SceneLoaderState& LoaderState() {
    return WorldServices().Get<SceneLoaderState>();
}
}  // namespace

void ReportFatalContentError(const std::string& line) {
    std::string& fatal = LoaderState().fatal;
    // The first error is kept, since later ones may just follow from it; each one is still logged.
    if (fatal.empty()) fatal = line;
    Log::Error(line);
}

const std::string& FatalContentError() {
    return LoaderState().fatal;
}

// Shared between a load and its worker. `file` is set before the thread starts; the worker writes
// `json`, `error` and `parsed` under the mutex and then signals `cv`.
struct SceneLoad::Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool parsed = false;
    Json json;
    std::string error;
    std::string file;
};

namespace {
std::vector<std::shared_ptr<SceneLoad>>& PendingLoads() {
    return LoaderState().pending;
}
fs::path ScenePath(const std::string& name) {
    return DataPaths::Content() / "Scenes" / (name + ".json");
}
}  // namespace

void SceneLoader::SetDeterministic(bool on) {
    LoaderState().deterministic = on;
}

float SceneLoad::Progress() const {
    if (done_) return 1.0f;
    std::unique_lock lock(shared_->mutex);
    // On the virtual clock a load must not finish sooner or later with the machine's speed.
    if (LoaderState().deterministic) shared_->cv.wait(lock, [this] { return shared_->parsed; });
    // Gives 0 while parsing, 0.9 once parsed and 1 when done. In deterministic mode the wait above
    // means 0 is never returned.
    return shared_->parsed ? 0.9f : 0.0f;
}

std::shared_ptr<SceneLoad> SceneLoader::LoadAsync(const std::string& name) {
    auto load = std::make_shared<SceneLoad>();
    load->name_ = name;
    load->shared_ = std::make_shared<SceneLoad::Shared>();
    fs::path path = ScenePath(name);
    load->shared_->file = RelativeLabel(path);
    // The worker captures the shared state and path by value, not the SceneLoad, so it needs
    // nothing else from the loading call. A failure is stored as text for Poll to report.
    std::thread worker([shared = load->shared_, path] {
        Json j;
        std::string error;
        try {
            if (!fs::exists(path)) throw ContentError(shared->file, "", "", "scene not found");
            j = ParseFile(path, shared->file);
        } catch (const ContentError& e) {
            error = e.Line();
        }
        std::lock_guard lock(shared->mutex);
        shared->json = std::move(j);
        shared->error = std::move(error);
        shared->parsed = true;
        shared->cv.notify_all();
    });
    // Keyed by the address of the shared state, which stays unique because the pending list keeps
    // the load alive until Poll joins its worker.
    LoaderState().workers.emplace_back(load->shared_.get(), std::move(worker));
    PendingLoads().push_back(load);
    return load;
}

void SceneLoader::Load(const std::string& name) {
    fs::path path = ScenePath(name);
    std::string label = RelativeLabel(path);
    if (!fs::exists(path)) throw ContentError(label, "", "", "scene not found");
    // Parsed before the active scene is replaced, so a missing or malformed file leaves the
    // current scene in place. An error in BuildScene comes after the replacement.
    Json j = ParseFile(path, label);
    Scene* scene = World::Get().ReplaceActiveScene(name);
    BuildScene(j, label, scene);
}

void SceneLoader::Poll() {
    auto& pending = PendingLoads();
    for (size_t i = 0; i < pending.size();) {
        // Copies the pointer, because the erase below drops the list's own while the load is still
        // in use.
        auto load = pending[i];
        bool ready;
        {
            std::unique_lock lock(load->shared_->mutex);
            // Only a load allowed to activate is waited for; a held one must not block the frame.
            if (LoaderState().deterministic && load->allowActivation_)
                load->shared_->cv.wait(lock, [&] { return load->shared_->parsed; });
            ready = load->shared_->parsed;
        }
        if (!ready || !load->allowActivation_) {
            // The index moves on only past loads that stay. In [A, B, C] with A held and B ready,
            // B is erased, C slides to index 1, and the loop looks at index 1 again.
            ++i;
            continue;
        }
        // Removed before the scene is built, so a load started during the build can append to the
        // list without disturbing this entry.
        pending.erase(pending.begin() + static_cast<long>(i));
        // After the join the worker can no longer touch the shared state, so it is read below
        // without the mutex.
        LoaderState().Join(load->shared_.get());
        if (!load->shared_->error.empty()) {
            load->error_ = load->shared_->error;
            ReportFatalContentError(load->error_);
        } else {
            Scene* scene = World::Get().ReplaceActiveScene(load->name_);
            try {
                BuildScene(load->shared_->json, load->shared_->file, scene);
            } catch (const ContentError& e) {
                load->error_ = e.Line();
                ReportFatalContentError(load->error_);
            }
        }
        // Set after a failure as well, so a caller that sees IsDone must check Error to learn
        // whether the scene came up.
        load->done_ = true;
    }
}

std::string SceneLoader::ActiveSceneName() {
    return World::Get().ActiveScene()->Name();
}

}  // namespace engine
