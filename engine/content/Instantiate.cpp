/*
 * Turns parsed templates and scenes into live object trees. BuildNode walks the JSON depth first,
 * creating an object, then its components, then its children, while references met on the way
 * queue up in the BuildContext. ResolvePending binds them once the tree, or all roots of a scene,
 * stand, so a reference may point to something later in the file. A nested template has its own
 * context and is resolved before the outer build goes on. Both entry points pair BeginBuild with
 * EndBuild, also when an exception passes through.
 */
#include "engine/content/Instantiate.h"

#include "engine/content/BuildContext.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/FieldReader.h"
#include "engine/core/ContentError.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"

namespace engine {

namespace {

void ResolvePending(BuildContext& ctx);

// `created`, when given, is set as soon as the node's object exists, so a caller can remove
// a half-built tree when a later field fails.
SceneObject* BuildNode(const Json& node, SceneObject* parent, BuildContext& ctx,
                       const std::string& parentPath, SceneObject** created = nullptr) {
    if (!node.is_object())
        throw ContentError(ctx.file, parentPath, "children", "expected an object");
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
            t = Resources::LoadTemplate(resource);
        } catch (const ContentError& e) {
            // Reported again at the including node, so the message names both the place that asked
            // for the template and the reason it failed to load.
            tr.Fail("template", e.Line());
        }
        // Counts the nested includes on this thread across the recursive BuildNode calls. The 16th
        // include still sees 15 and passes, the 17th sees 16 and fails, which bounds the recursion
        // even for a template that includes itself.
        static thread_local int includeDepth = 0;
        if (includeDepth >= 16) tr.Fail("template", "templates include each other too deeply");
        // Counts down in the destructor, so the depth is also right again after an exception.
        struct DepthGuard {
            int& d;
            DepthGuard(int& x) : d(++x) {}
            ~DepthGuard() { --d; }
        } guard(includeDepth);
        // A fresh context keeps the copy's references apart from the outer ones, and its errors
        // name the template's file with paths that start at the template's own root.
        BuildContext inner;
        inner.file = t->file;
        SceneObject* o = nullptr;
        if (parent) {
            // `created` is handed on, so the caller learns of the root even when the object is
            // made several includes down.
            o = BuildNode(t->root, parent, inner, "", created);
        } else {
            inner.scene = ctx.scene;
            o = BuildNode(t->root, nullptr, inner, "", created);
            inner.scene = nullptr;
        }
        inner.root = o;
        // Done before the node's own name and placement are applied, and before the outer
        // references, which may point into this copy.
        ResolvePending(inner);
        o->SetName(name);
        o->SetSourceFile(t->file);
        Vec3 v;
        Quat q;
        // Only fields present on the node override the copy; the others keep what the template's
        // root set.
        if (tr.Optional("position", v)) o->SetLocalPosition(v);
        if (tr.Optional("rotation", q)) o->SetLocalRotation(q);
        if (tr.Optional("scale", v)) o->SetLocalScale(v);
        bool active = true;
        if (tr.Optional("active", active)) o->SetActive(active);
        return o;
    }
    // Without a parent the context must carry a scene, which is why callers set ctx.scene before
    // building a root.
    SceneObject* o = parent ? SceneObject::Create(name, parent) : ctx.scene->NewRoot(name);
    // Set before any field is read, since every read below can throw.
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
    // Set in any case, with true as the default, unlike the template branch above, where an absent
    // field keeps the template's state.
    o->SetActive(active);
    if (r.Has("layer")) {
        const Json& l = r.Raw("layer");
        // A value that is neither an integer nor a string becomes -1 and so fails the range check
        // below, which admits 0 to 31.
        int layer = l.is_number_integer() ? l.get<int>()
                    : l.is_string()       ? Layers::NameToLayer(l.get<std::string>())
                                          : -1;
        if (layer < 0 || layer > 31) r.Fail("layer", "unknown layer " + l.dump());
        o->SetLayer(layer);
    }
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
            // Ownership moves to the object before the fields are read; `raw` is kept because `c`
            // is empty after the move.
            Component* raw = o->AddComponent(std::move(c));
            // The type name as prefix makes errors read "type.field".
            FieldReader fr(cj, ctx.file, path, &ctx, type);
            raw->Read(fr);
        }
    }
    if (node.contains("children")) {
        const Json& ch = node["children"];
        if (!ch.is_array()) r.Fail("children", "expected an array");
        // Children are built without `created`: removing the recorded root is meant to take the
        // whole tree along.
        for (const Json& c : ch) BuildNode(c, o, ctx, path);
    }
    return o;
}

void ResolvePending(BuildContext& ctx) {
    // Bind functions must not queue further references, as growing the list would invalidate this
    // loop.
    for (auto& p : ctx.pending) {
        SceneObject* target = nullptr;
        if (ctx.root) {
            // In a template, "" and "." mean the root itself, and other paths are searched from
            // it. A scene has no single root, so there the path goes to the scene unchanged.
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

}  // namespace

SceneObject* Instantiate(const Template& t, SceneObject* parent, Vec3 position, Quat rotation) {
    World& w = World::Get();
    BuildContext ctx;
    ctx.file = t.file;
    w.BeginBuild();
    SceneObject* root = nullptr;
    try {
        if (parent) {
            // The address is passed because a throw skips the assignment; the catch block would
            // otherwise see null and leave the partial tree in place.
            root = BuildNode(t.root, parent, ctx, "", &root);
        } else {
            ctx.scene = w.ActiveScene();
            root = BuildNode(t.root, nullptr, ctx, "", &root);
            ctx.scene = nullptr;
        }
        ctx.root = root;
        root->SetSourceFile(t.file);
        // The arguments replace the position and rotation written on the template's root, even
        // when they are the defaults. Its scale is kept.
        root->SetLocalPosition(position);
        root->SetLocalRotation(rotation);
        ResolvePending(ctx);
    } catch (...) {
        w.EndBuild(nullptr);
        if (root) {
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
            // A tree that throws never reaches `roots`, so the cleanup below goes through the
            // scene and not through this list.
            roots.push_back(BuildNode(node, nullptr, ctx, ""));
            // A root copied from a template already carries that template's file and keeps it.
            if (roots.back()->SourceFile().empty()) roots.back()->SetSourceFile(file);
        }
        ResolvePending(ctx);
    } catch (...) {
        w.EndBuild(nullptr);
        scene->DestroyAll();
        w.FlushDestroyed();
        throw;
    }
    w.EndBuild(nullptr);
    // Runs in file order, only after every root is built and every reference bound, so a hook can
    // rely on the other roots being there.
    for (SceneObject* r : roots) w.RunCreatedHooks(r);
}

}  // namespace engine
