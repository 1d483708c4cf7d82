/*
 * Reads the render components from content and keeps the World's lists of what is to be drawn.
 * Enabling a component enters it in its list; disabling, destroying or destructing it takes it
 * out, and each way out copes with its having left already. Mesh renderers also bump counters,
 * from which drawing can tell that what it kept is out of date. Emitters and animators draw
 * nothing themselves: they record counts, times and states for the particle simulation and the
 * poses to read.
 */
#include "engine/render/RenderComponents.h"

#include <algorithm>
#include <atomic>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/Mesh.h"
#include "engine/render/Particles.h"
#include "engine/render/Pose.h"
#include "engine/time/Time.h"
#include "engine/ui/UiBasics.h"

namespace engine {

namespace {
void ReadMaterial(FieldReader& r, Material& m) {
    r.Optional("shader", m.shader);
    r.Optional("color", m.color);
    if (r.Has("floats")) {
        const Json& f = r.Raw("floats");
        if (!f.is_object()) r.Fail("floats", "expected an object of name: number");
        for (auto& [k, v] : f.items()) {
            if (!v.is_number()) r.Fail("floats", "\"" + k + "\" is not a number");
            // Merged over the floats already there; names not mentioned keep their values.
            m.floats[k] = v.get<float>();
        }
    }
}
// UI trees are drawn by the UI pass.
bool UnderUi(const Component& c) {
    return c.Obj() && c.Obj()->GetComponentInParent<UiRoot>();
}

template <class T>
void Enter(std::vector<T*>& list, T* c) {
    // The search keeps a component enabled twice from being listed, and so drawn, twice. One under
    // a UI tree is never entered, and Leave then simply finds nothing.
    if (UnderUi(*c) || std::find(list.begin(), list.end(), c) != list.end()) return;
    list.push_back(c);
}
// Removing keeps the order; lists change far less often than they are walked.
template <class T>
bool Leave(std::vector<T*>& list, T* c) {
    auto it = std::find(list.begin(), list.end(), c);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}
// From a destructor: only while the World that listed it is still there.
template <class T>
void LeaveOnDestruction(std::vector<T*> RenderLists::*list, T* c) {
    if (World::Current()) Leave(RenderLists::Get().*list, c);
}
}  // namespace

// Each call starts 2^32 higher than the last (4294967296, then 8589934592), so a count remembered
// from one World does not match another's until billions of changes later. Atomic, so Worlds made
// on different threads still get different starts.
uint64_t RenderLists::FirstChangeCount() {
    static std::atomic<uint64_t> worlds{0};
    return ++worlds << 32;
}

RenderLists& RenderLists::Get() {
    return WorldServices().Get<RenderLists>();
}

MeshRenderer::~MeshRenderer() {
    // Does not use LeaveOnDestruction because a removal must also be counted. A renderer that
    // already left through OnDisabled is not found and not counted again.
    if (World::Current() && Leave(RenderLists::Get().meshes, this))
        ++RenderLists::Get().meshChanges;
}
void MeshRenderer::OnEnabled() {
    auto& l = RenderLists::Get();
    // Enter may refuse, so the size tells whether the list really changed; counting a refusal
    // would report a change that never happened.
    size_t before = l.meshes.size();
    Enter(l.meshes, this);
    if (l.meshes.size() != before) ++l.meshChanges;
}
void MeshRenderer::OnDisabled() {
    if (Leave(RenderLists::Get().meshes, this)) ++RenderLists::Get().meshChanges;
}
void MeshRenderer::OnDestroyed() {
    OnDisabled();
}
// Only a batched renderer needs to say so: the others are drawn as they are every frame.
void MeshRenderer::SetMesh(std::string name) {
    mesh_ = std::move(name);
    // Makes `lookedAt` differ, so the model is looked up again under the new name.
    ++drawCache.meshSets;
    if (drawCache.batchedBy && World::Current()) ++RenderLists::Get().meshEdits;
}
// Counts the edit when called, before the caller writes anything. Call it again for each edit:
// writes through a reference kept from earlier go uncounted.
Material& MeshRenderer::EditMaterial() {
    if (drawCache.batchedBy && World::Current()) ++RenderLists::Get().meshEdits;
    return material_;
}

SpriteRenderer::~SpriteRenderer() {
    LeaveOnDestruction(&RenderLists::sprites, this);
}
void SpriteRenderer::OnEnabled() {
    Enter(RenderLists::Get().sprites, this);
}
void SpriteRenderer::OnDisabled() {
    Leave(RenderLists::Get().sprites, this);
}
void SpriteRenderer::OnDestroyed() {
    OnDisabled();
}

Light::~Light() {
    LeaveOnDestruction(&RenderLists::lights, this);
}
void Light::OnEnabled() {
    Enter(RenderLists::Get().lights, this);
}
void Light::OnDisabled() {
    Leave(RenderLists::Get().lights, this);
}
void Light::OnDestroyed() {
    OnDisabled();
}

PointLight::~PointLight() {
    LeaveOnDestruction(&RenderLists::pointLights, this);
}
void PointLight::OnEnabled() {
    Enter(RenderLists::Get().pointLights, this);
}
void PointLight::OnDisabled() {
    Leave(RenderLists::Get().pointLights, this);
}
void PointLight::OnDestroyed() {
    OnDisabled();
}

ParticleEmitter::~ParticleEmitter() {
    LeaveOnDestruction(&RenderLists::emitters, this);
}
void ParticleEmitter::OnEnabled() {
    Enter(RenderLists::Get().emitters, this);
}
void ParticleEmitter::OnDisabled() {
    Leave(RenderLists::Get().emitters, this);
}
void ParticleEmitter::OnDestroyed() {
    OnDisabled();
}

void MeshRenderer::Read(FieldReader& r) {
    // `mesh_` is written directly here, not through SetMesh, so the count is bumped by hand. Going
    // through EditMaterial below reports the read for a batched renderer.
    ++drawCache.meshSets;
    // A model the program forgot to register would otherwise just not be drawn.
    if (r.Optional("mesh", mesh_) && !MeshLibrary::Has(mesh_))
        r.Fail("mesh", "no mesh named \"" + mesh_ + "\" is registered");
    ReadMaterial(r, EditMaterial());
    r.Optional("castShadows", castShadows);
    r.Optional("outline", outline);
    r.Optional("outlineWidth", outlineWidth);
}

void SpriteRenderer::Read(FieldReader& r) {
    r.Optional("sprite", sprite);
    // Checked even when the field is absent, so a name set beforehand must be known too.
    if (!IsKnownSpriteName(sprite)) r.Fail("sprite", "unknown sprite \"" + sprite + "\"");
    r.Optional("color", color);
    // Replaces the material's own defaults, white and "lit", before the fields are read, so
    // content can still choose another shader such as "arc". The colour is copied back afterwards
    // to keep the two the same.
    material.color = color;
    material.shader = "sprite";
    ReadMaterial(r, material);
    color = material.color;
    r.Optional("sortingOrder", sortingOrder);
}

void Light::Read(FieldReader& r) {
    r.Optional("color", color);
    r.Optional("intensity", intensity);
}

void PointLight::Read(FieldReader& r) {
    r.Optional("color", color);
    r.Optional("intensity", intensity);
    r.Optional("range", range);
    if (range <= 0) r.Fail("range", "must be above 0");
}

void ParticleEmitter::Read(FieldReader& r) {
    r.Optional("kind", kind);
    if (!ParticleSimulation::IsKnownKind(kind))
        r.Fail("kind", "unknown particle kind \"" + kind + "\"");
    r.Optional("color", color);
    r.Optional("playOnEnable", playOnEnable);
    r.Optional("loop", loop);
    r.Optional("burst", burst);
    r.Optional("rate", rate);
    r.Optional("lifetime", lifetime);
    r.Optional("speed", speed);
    r.Optional("gravity", gravity);
    r.Optional("area", area);
}

void ParticleEmitter::OnFirstRun() {
    // An emitter already started by code is left alone, or its burst would be emitted twice.
    if (playOnEnable && !playing) Play();
}

// Calling it while already playing emits another burst.
void ParticleEmitter::Play() {
    playing = true;
    Emit(burst);
}

// Ends only the stream; particles in the air live out their time.
void ParticleEmitter::Stop() {
    playing = false;
}

// Spawns nothing itself: the simulation's next Update spawns the growth of the counter, so going
// from 30 to 60 gives 30 particles. The time lets an emitter first seen later show its burst
// partly flown.
void ParticleEmitter::Emit(int count) {
    emitted += count;
    lastEmitTime = Time::TimeSinceStart();
}

void Animator::Read(FieldReader& r) {
    ++changes_;
    r.Optional("controller", controller);
    // Poses come from a registered pose set; "character" and "sitting" are the engine's own.
    if (controller != "character" && controller != "sitting" && !PoseSets::Get(controller))
        r.Fail("controller", "unknown animator controller \"" + controller + "\"");
}

// Only one trigger is kept, so this replaces the one before. Firing the same name again still
// counts as a change, because its time has moved.
void Animator::SetTrigger(const std::string& name) {
    lastTrigger_ = name;
    lastTriggerTime_ = Time::TimeSinceStart();
    ++changes_;
    if (Trace::Enabled()) Trace::Line("anim " + Obj()->GetPath() + " trigger " + name);
}

void Animator::ResetTrigger(const std::string& name) {
    // A name that is no longer the last trigger is ignored, so a late reset cannot clear a newer
    // one. The time stays as it was.
    if (lastTrigger_ == name) {
        lastTrigger_.clear();
        ++changes_;
    }
}

void Animator::SetBool(const std::string& name, bool value) {
    auto it = bools_.find(name);
    // Repeating a value neither counts nor traces, so this can be called every frame. The first
    // set of a name counts even when it is false, which GetBool returned anyway.
    if (it != bools_.end() && it->second == value) return;
    bools_[name] = value;
    ++changes_;
    if (Trace::Enabled())
        Trace::Line("anim " + Obj()->GetPath() + " " + name + " " + (value ? "true" : "false"));
}

// A bool never set reads as false and is not added to the map.
bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void RegisterRenderComponents() {
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
    ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer");
    ComponentRegistry::Register<Light>("Light");
    ComponentRegistry::Register<PointLight>("PointLight");
    ComponentRegistry::Register<ParticleEmitter>("ParticleEmitter");
    ComponentRegistry::Register<Animator>("Animator");
}

}  // namespace engine
