#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Component;
class Scene;

// A node of the scene graph: name, active flag, layer, transform, children, components.
class SceneObject : public Object {
public:
    // Creates an object under `parent`, or as a root of the active scene.
    static SceneObject* Create(std::string name, SceneObject* parent = nullptr);
    ~SceneObject() override;

    std::string TypeName() const override { return "SceneObject"; }

    // --- hierarchy
    SceneObject* GetParent() const { return parent_; }
    Scene* GetScene() const { return scene_; }
    size_t ChildCount() const { return children_.size(); }
    SceneObject* GetChild(size_t i) const { return children_[i].get(); }
    // Direct child by name, or a path "a/b/c" of names below this object; children whose
    // destruction was asked for do not count.
    SceneObject* FindOrNull(std::string_view path) const;
    // The same for a child that must be there: throws a ContentError naming the layout this
    // object was built from and the missing path.
    SceneObject* Find(std::string_view path) const;
    // The layout file the object was built from, when it is the root of a template copy or
    // of a scene file; otherwise its nearest such ancestor's.
    const std::string& SourceFile() const;
    void SetSourceFile(std::string file) { sourceFile_ = std::move(file); }
    // Null parent makes it a root of its scene.
    void SetParent(SceneObject* newParent, bool keepWorldTransform = false);
    // "Root/Child/Leaf".
    std::string GetPath() const;
    SceneObject* Root();
    size_t SiblingIndex() const;

    // --- activity
    bool ActiveSelf() const { return activeSelf_; }
    // Kept up to date where activity changes (SetActive, reparenting), so this is cheap.
    bool ActiveInHierarchy() const { return activeInHierarchy_ && !IsDestroyed(); }
    void SetActive(bool active);
    int GetLayer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    // Survive scene loads (moves this root to the persistent scene).
    void KeepAcrossLoads();

    // --- transform (local values are relative to the parent)
    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        InvalidateWorld();
    }
    void SetLocalRotation(Quat r) {
        localRotation_ = r;
        InvalidateWorld();
    }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        InvalidateWorld();
    }
    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 LossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat r);
    Mat4 LocalToWorld() const;
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    void LookAt(Vec3 target, Vec3 up = Vec3::Up());

    // --- components
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitDepthFirst(
            [&](const SceneObject* o) {
                if (found || (!includeInactive && !o->ActiveInHierarchy())) return;
                found = o->GetComponent<T>();
            },
            true);
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitDepthFirst(
            [&](const SceneObject* o) {
                if (!includeInactive && !o->ActiveInHierarchy()) return;
                for (auto& c : o->components_)
                    if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(c.get()))
                        out.push_back(t);
            },
            true);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Depth first in child order, this object first.
    void VisitDepthFirst(const std::function<void(const SceneObject*)>& fn, bool self = true) const;

    // Destruction completes at the end of the frame; the object is detached at once only
    // through DetachFromParent (see the framework's safe destroy).
    void Destroy();

    // --- engine internals
    std::unique_ptr<SceneObject> DetachOwned();
    void AdoptChild(std::unique_ptr<SceneObject> child);
    void SetSceneRecursive(Scene* scene);
    void NotifyActiveChanged(bool wasActive);
    // A watched object counts in World::WatchedMoves each time it or an ancestor moves or it
    // changes parent (what a cache of its world transform needs to know).
    void WatchMoves(bool on) { watchMoves_ = on; }
    bool WatchesMoves() const { return watchMoves_; }
    // Handed out for editing, so counted as a change of the scene's shape.
    std::vector<std::unique_ptr<SceneObject>>& ChildrenStorage() {
        NoteStructureChange();
        return children_;
    }
    std::vector<std::unique_ptr<Component>>& ComponentStorage() {
        NoteStructureChange();
        return components_;
    }

    // Counts changes of the scene's shape in any world (main thread): an object or component
    // added, asked to be destroyed or removed, an object given another parent or place among
    // its siblings, switched on or off, a component enabled or disabled. What is cached from
    // the scene's shape (the UI's draw list) is made again when it moved on.
    static uint64_t StructureChanges() { return structureChanges_; }
    static void NoteStructureChange() { ++structureChanges_; }

private:
    friend class Scene;
    SceneObject() = default;
    Component* Attach(std::unique_ptr<Component> c);
    static bool IsGone(const Component* c);
    void RefreshActiveInHierarchy(bool parentActive);
    // A dirty object has only dirty descendants, so marking stops at the first dirty one.
    void InvalidateWorld() {
        if (!worldDirty_) MarkSubtreeDirty();
    }
    void MarkSubtreeDirty();
    void UpdateWorld() const;

    static inline uint64_t structureChanges_ = 0;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::string sourceFile_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    mutable bool worldDirty_ = true;
    bool watchMoves_ = false;
    mutable Mat4 world_;
    mutable Quat worldRotation_;
    int layer_ = 0;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
};

// A set of root objects loaded together.
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    const std::string& Name() const { return name_; }
    size_t RootCount() const { return roots_.size(); }
    SceneObject* GetRoot(size_t i) const { return roots_[i].get(); }
    SceneObject* FindRoot(std::string_view name) const;
    // Finds "Root/Child" from the roots; null when there is none.
    SceneObject* FindOrNull(std::string_view path) const;
    SceneObject* NewRoot(std::string name);
    void AdoptRoot(std::unique_ptr<SceneObject> o);
    std::unique_ptr<SceneObject> ReleaseRoot(SceneObject* o);
    void DestroyAll();
    std::vector<std::unique_ptr<SceneObject>>& RootStorage() { return roots_; }

private:
    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace engine

// Users of scene objects always get components too.
#include "engine/core/Component.h"
