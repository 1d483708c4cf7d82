/*
 * Keeps the tree of scene objects with its ownership, activity and world transforms. A parent owns
 * its children and a Scene its roots, so reparenting detaches the owning pointer and hands it to
 * AdoptChild or AdoptRoot, which bring the subtree's scene, activity and dirty marks up to date.
 * NotifyActiveChanged then turns a change of activity into component hooks. World transforms are
 * computed when read and kept until a move marks them dirty. Destruction is only requested here,
 * through the World.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <deque>

#include "engine/core/Component.h"
#include "engine/core/ContentError.h"
#include "engine/core/World.h"

namespace engine {

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
    std::unique_ptr<SceneObject> o(new SceneObject());
    o->SetName(std::move(name));
    SceneObject* raw = o.get();
    if (parent) {
        parent->AdoptChild(std::move(o));
    } else {
        World::Get().ActiveScene()->AdoptRoot(std::move(o));
    }
    return raw;
}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::FindOrNull(std::string_view path) const {
    const SceneObject* cur = this;
    // Each round takes one name: "a/b" looks for "a", then goes on with "b". An empty path gives
    // this object itself.
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto& c : cur->children_)
            if (!c->IsDestroyed() && c->GetName() == part) {
                next = c.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

SceneObject* SceneObject::Find(std::string_view path) const {
    if (SceneObject* found = FindOrNull(path)) return found;
    const std::string& file = SourceFile();
    throw ContentError(file.empty() ? "(built in code)" : file, GetPath(), "",
                       "missing child \"" + std::string(path) + "\"");
}

const std::string& SceneObject::SourceFile() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->sourceFile_.empty()) return o->sourceFile_;
    // Static because a reference is returned, which must stay valid after the call.
    static const std::string none;
    return none;
}

std::string SceneObject::GetPath() const {
    return parent_ ? parent_->GetPath() + "/" + GetName() : GetName();
}

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

size_t SceneObject::SiblingIndex() const {
    if (parent_) {
        for (size_t i = 0; i < parent_->children_.size(); ++i)
            if (parent_->children_[i].get() == this) return i;
    } else if (scene_) {
        for (size_t i = 0; i < scene_->RootCount(); ++i)
            if (scene_->GetRoot(i) == this) return i;
    }
    return 0;
}

void SceneObject::SetParent(SceneObject* newParent, bool keepWorldTransform) {
    if (newParent == parent_) return;
    for (SceneObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read before detaching, while the old parent still defines the world values.
    Vec3 pos = Position();
    Quat rot = Rotation();
    bool wasActive = ActiveInHierarchy();
    auto owned = DetachOwned();
    if (newParent) {
        newParent->AdoptChild(std::move(owned));
    } else {
        // Detaching leaves scene_ set, so a child that loses its parent becomes a root of the
        // scene it was already in.
        Scene* target = scene_ ? scene_ : World::Get().ActiveScene();
        target->AdoptRoot(std::move(owned));
    }
    if (keepWorldTransform) {
        // Only position and rotation are restored; the local scale stays, so the world scale may
        // change with the new parent.
        SetPosition(pos);
        SetRotation(rot);
    }
    // Comes last, so the hooks see the object under its new parent.
    NotifyActiveChanged(wasActive);
}

std::unique_ptr<SceneObject> SceneObject::DetachOwned() {
    NoteStructureChange();
    if (parent_) {
        auto& v = parent_->children_;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->get() == this) {
                // The pointer is moved out first, as erasing it while it still owned the object
                // would delete the object.
                auto owned = std::move(*it);
                v.erase(it);
                parent_ = nullptr;
                return owned;
            }
    } else if (scene_) {
        return scene_->ReleaseRoot(this);
    }
    return nullptr;
}

void SceneObject::AdoptChild(std::unique_ptr<SceneObject> child) {
    NoteStructureChange();
    child->parent_ = this;
    child->SetSceneRecursive(scene_);
    child->RefreshActiveInHierarchy(activeInHierarchy_);
    child->MarkSubtreeDirty();
    children_.push_back(std::move(child));
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->SetSceneRecursive(scene);
}

void SceneObject::RefreshActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;  // the subtree below already agrees
    activeInHierarchy_ = now;
    for (auto& c : children_) c->RefreshActiveInHierarchy(now);
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    NoteStructureChange();
    bool was = ActiveInHierarchy();
    activeSelf_ = active;
    // A root has no parent to switch it off, so its own flag decides.
    RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
    NotifyActiveChanged(was);
}

void SceneObject::NotifyActiveChanged(bool wasActive) {
    bool now = ActiveInHierarchy();
    // Under an inactive parent, switching the own flag changes nothing effective, and no hook
    // runs.
    if (now == wasActive) return;
    World::Get().NoteActivityChanged();
    if (World::Get().Building()) return;
    // Copy: hooks may add or remove components and children. One kept buffer per nesting
    // depth, so switching objects on and off during play does not allocate.
    static std::deque<std::vector<Component*>> buffers;
    static size_t depth = 0;
    if (buffers.size() <= depth) buffers.emplace_back();
    std::vector<Component*>& comps = buffers[depth];
    comps.clear();
    // Lowers the depth again even when an exception leaves the function.
    struct Nest {
        size_t& d;
        explicit Nest(size_t& x) : d(++x) {}
        ~Nest() { --d; }
    } nest(depth);
    VisitDepthFirst([&](const SceneObject* o) {
        for (auto& c : o->components_) comps.push_back(c.get());
    });
    Ref<SceneObject> self(this);
    for (Component* c : comps) {
        // An earlier hook may have destroyed this component, so it is reached through a weak
        // handle.
        Ref<Component> rc(c);
        if (!rc || !rc->createdCalled || !rc->IsEnabled()) continue;
        SceneObject* owner = rc->GetSceneObject();
        // Asked anew for each component, since a hook may have switched the object again.
        bool active = owner->ActiveInHierarchy();
        if (active && !rc->enabledCalled) {
            // Updated before the hook, so a nested change of activity sees the current state and
            // does not repeat the call.
            rc->enabledCalled = true;
            World::RunHook(c, "enabled", [c] { c->OnEnabled(); });
        } else if (!active && rc->enabledCalled) {
            rc->enabledCalled = false;
            rc->StopAllRoutines();
            World::RunHook(c, "disabled", [c] { c->OnDisabled(); });
        }
    }
}

void SceneObject::KeepAcrossLoads() {
    SceneObject* root = Root();
    Scene* persistent = World::Get().PersistentScene();
    if (root->scene_ == persistent) return;
    // Roots are active by their own flag in either scene, so the move changes no activity and
    // needs no hooks.
    auto owned = root->DetachOwned();
    if (owned) persistent->AdoptRoot(std::move(owned));
}

void SceneObject::MarkSubtreeDirty() {
    worldDirty_ = true;
    // A clean object has only clean ancestors, so a watched one that was read since is
    // reached by any move above it.
    if (watchMoves_) World::Get().NoteWatchedMove();
    for (auto& c : children_)
        if (!c->worldDirty_) c->MarkSubtreeDirty();
}

void SceneObject::UpdateWorld() const {
    if (!worldDirty_) return;
    Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        // The parent goes first, which also keeps the rule that a clean object has only clean
        // ancestors.
        parent_->UpdateWorld();
        world_ = parent_->world_ * local;
        worldRotation_ = parent_->worldRotation_ * localRotation_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    worldDirty_ = false;
}

Mat4 SceneObject::LocalToWorld() const {
    UpdateWorld();
    return world_;
}

Vec3 SceneObject::Position() const {
    // The parent's matrix is enough: local (1,0,0) under an unrotated parent at (10,0,0) with
    // scale 2 gives (12,0,0).
    return parent_ ? parent_->LocalToWorld().MultiplyPoint(localPosition_) : localPosition_;
}

Quat SceneObject::Rotation() const {
    UpdateWorld();
    return worldRotation_;
}

Vec3 SceneObject::LossyScale() const {
    // Multiplies the scales axis by axis and ignores rotation: x scales 2 and 3 give 6.
    return parent_ ? Vec3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

void SceneObject::SetPosition(Vec3 p) {
    SetLocalPosition(parent_ ? parent_->LocalToWorld().Inverse().MultiplyPoint(p) : p);
}

void SceneObject::SetRotation(Quat r) {
    // The world rotation is parent times local, so the parent's inverse goes on the left.
    SetLocalRotation(parent_ ? parent_->Rotation().Inverse() * r : r);
}

void SceneObject::LookAt(Vec3 target, Vec3 up) {
    Vec3 dir = target - Position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.SqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir, up));
}

Component* SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner is set and the component stored before the World is told, so whatever runs from
    // there can already find both.
    raw->sceneObject_ = this;
    raw->SetName(GetName());
    NoteStructureChange();
    components_.push_back(std::move(c));
    World::Get().OnComponentAttached(raw);
    return raw;
}

// Defined here because the header's templates call it where Component is only declared.
bool SceneObject::IsGone(const Component* c) {
    return c->IsDestroyed();
}

void SceneObject::VisitDepthFirst(const std::function<void(const SceneObject*)>& fn,
                                  bool self) const {
    if (self) fn(this);
    // Goes by index and rereads the size, so children appended by the callback do not break the
    // loop.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->VisitDepthFirst(fn, true);
}

void SceneObject::Destroy() {
    World::Get().RequestDestroy(this);
}

Scene::~Scene() = default;

SceneObject* Scene::FindRoot(std::string_view name) const {
    for (auto& r : roots_)
        if (!r->IsDestroyed() && r->GetName() == name) return r.get();
    return nullptr;
}

SceneObject* Scene::FindOrNull(std::string_view path) const {
    auto slash = path.find('/');
    SceneObject* root = FindRoot(path.substr(0, slash));
    // Without a slash the root is the answer; "Root/Child/Leaf" leaves "Child/Leaf" for the root
    // to resolve.
    if (!root || slash == std::string_view::npos) return root;
    return root->FindOrNull(path.substr(slash + 1));
}

SceneObject* Scene::NewRoot(std::string name) {
    std::unique_ptr<SceneObject> o(new SceneObject());
    o->SetName(std::move(name));
    SceneObject* raw = o.get();
    AdoptRoot(std::move(o));
    return raw;
}

void Scene::AdoptRoot(std::unique_ptr<SceneObject> o) {
    SceneObject::NoteStructureChange();
    o->parent_ = nullptr;
    o->SetSceneRecursive(this);
    // Needed for a former child of an inactive parent, whose cached activity would otherwise stay
    // false.
    o->RefreshActiveInHierarchy(true);
    o->MarkSubtreeDirty();
    roots_.push_back(std::move(o));
}

std::unique_ptr<SceneObject> Scene::ReleaseRoot(SceneObject* o) {
    SceneObject::NoteStructureChange();
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
        if (it->get() == o) {
            auto owned = std::move(*it);
            roots_.erase(it);
            return owned;
        }
    return nullptr;
}

void Scene::DestroyAll() {
    // Only asks for destruction; this loop itself takes nothing out of roots_.
    for (auto& r : roots_) World::Get().RequestDestroy(r.get());
}

}  // namespace engine
