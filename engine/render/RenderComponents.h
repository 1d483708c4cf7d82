#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Pose.h"

namespace engine {

struct Model;
struct PoseSet;
struct ModelPart;
class Animator;

// A per-object material: a base colour plus named shader properties ("_Arc2" and the like).
// The "arc" shader shows the part of a ring from +z clockwise (seen from above) that "_Arc2"
// gives in degrees (360 the whole ring); values up to 1 are read as a share of the ring.
struct Material {
    std::string shader = "lit";  // "lit", "unlit", "arc" (a ring sector), "sprite"
    Color color = Color::White();
    std::unordered_map<std::string, float> floats;
    std::unordered_map<std::string, Color> colors;
    float GetFloat(const std::string& name, float fallback = 0) const {
        auto it = floats.find(name);
        return it == floats.end() ? fallback : it->second;
    }
    void SetFloat(const std::string& name, float v) { floats[name] = v; }
};

// Draws a procedural low-poly mesh with this object's transform: a unit primitive ("cube",
// "cylinder", "sphere", "capsule", "plane", "cone", "disc", "arc", centred) or a model the
// game registered in the MeshLibrary (standing on y = 0, looking along +z). The material's
// colour paints a model's main colour; white keeps the model's own. Models with a pose set
// are posed by the first Animator at or above them (see engine/render/Pose.h).
class MeshRenderer : public Component {
public:
    ~MeshRenderer() override;
    void Read(FieldReader& r) override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    // The mesh's name and the material (the copy that belongs to this object; changing it
    // changes only this object). Changed through here, so drawing notices: a renderer merged
    // into a static batch is drawn on its own from the next frame.
    const std::string& MeshName() const { return mesh_; }
    void SetMesh(std::string name);
    const Material& GetMaterial() const { return material_; }
    Material& EditMaterial();
    void SetColor(Color c) { EditMaterial().color = c; }
    bool castShadows = true;
    // A line drawn round the model's outline in this colour (alpha 0: none), `outlineWidth`
    // world units wide.
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0.035f;

    // What drawing resolved for this renderer and keeps between frames (FrameBuilder).
    struct DrawCache {
        // Bumped by SetMesh, so the model is looked up again.
        uint64_t meshSets = 0;
        uint64_t lookedAt = ~uint64_t{0};  // `meshSets` when `model` was looked up
        const Model* model = nullptr;
        std::vector<int8_t> limbs;    // Pose::LimbIndex of each part of the model
        std::vector<uint8_t> wheels;  // 1 for each part that rolls as a wheel
        // Each part's bounding sphere in the model: its centre and radius.
        struct Sphere {
            float x, y, z, radius;
        };
        std::vector<Sphere> spheres;
        const PoseSet* poseSet = nullptr;  // the model's pose set, once it is registered
        const ModelPart* torso = nullptr;
        // The parts as last drawn on their own: each part's place in the object (its pose)
        // kept while the limbs it hangs from turned the same to the bit, its place in the
        // world while that and the object's world transform stayed the same.
        struct Drawn {
            const Model* model = nullptr;  // null: nothing kept
            Mat4 world;
            float scale = 1;
            Pose pose;
            float wheelAngle = 0;
            Mat4 root, upper;           // the posed figure's whole-body and upper-body turns
            std::vector<Mat4> locals;   // each part's in the object
            std::vector<Mat4> worlds;   // each part's in the world
            std::vector<Vec3> centers;  // of each part's bounding sphere, in the world
            std::vector<float> radii;
            Vec3 shadowAt;
            float shadowRadius = 0, shadowStrength = 0;
        } drawn;
        const Animator* animator = nullptr;
        std::weak_ptr<ObjectCell> animatorCell;
        uint64_t animatorFor = ~uint64_t{0};  // the list change the animator was found at
        const void* consideredBy = nullptr;   // the builder that last looked at batching it
        bool movable = false;  // changed after being batched: drawn on its own from then on
        const void* batchedBy = nullptr;
        size_t batchSlot = 0;    // which of its batches, while batched
        uint64_t batchedAt = 0;  // the builder's rebuild that last took it in
    } drawCache;

private:
    std::string mesh_ = "cube";
    Material material_;
};

// A flat sprite lying in the object's XZ plane (range indicators, gauges, markers), one unit
// across. `color` is what is drawn; the material gives the shader and its floats.
class SpriteRenderer : public Component {
public:
    ~SpriteRenderer() override;
    void Read(FieldReader& r) override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    // "circle", "ring" (a zone: faint inside, times the float "_Fill", a line at its edge),
    // "square", "gem", "arrow",
    // "star"; the "arc" shader draws a ring sector by "_Arc2".
    std::string sprite = "circle";
    Color color = Color::White();
    Material material;
    int sortingOrder = 0;

    // The shape drawing resolved from `sprite` and the shader, and from what (FrameBuilder).
    struct DrawCache {
        std::string sprite, shader;
        uint64_t names = ~uint64_t{0};  // the sprite names registered then
        int shape = 0;
    } drawCache;
};

class Light : public Component {
public:
    ~Light() override;
    void Read(FieldReader& r) override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1;
};

// A light at the object's position that fades to nothing at `range` world units (street
// lamps). Only the few nearest the camera light a frame.
class PointLight : public Component {
public:
    ~PointLight() override;
    void Read(FieldReader& r) override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    Color color{1, 0.85f, 0.6f, 1};
    float intensity = 1;
    float range = 6;
};

// Bursts or streams of simple particles, of a kind registered by name (ParticleKinds).
class ParticleEmitter : public Component {
public:
    ~ParticleEmitter() override;
    void Read(FieldReader& r) override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    void Play();
    void Stop();
    void Emit(int count);
    bool IsPlaying() const { return playing; }
    void OnFirstRun() override;
    std::string kind = "sparkle";  // the engine's "sparkle" and "rain", or a game's
    Color color = Color::White();
    bool playOnEnable = false;
    bool loop = false;
    int burst = 30;
    float rate = 0;  // per second while playing and looping
    float lifetime = 1.2f;
    float speed = 4;
    float gravity = 9.8f;
    // Particles start anywhere in a square this many units either side of the object (x/z).
    float area = 0;
    // What the renderer animates; increased by Emit and Play.
    int emitted = 0;
    double lastEmitTime = -1;
    bool playing = false;
};

// An animation controller: triggers and bools that the renderer turns into poses. Every
// change shows in --trace as "anim <object path> <name> <value>".
class Animator : public Component {
public:
    void Read(FieldReader& r) override;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    // The last trigger fired and when (game time); the renderer blends from there.
    const std::string& LastTrigger() const { return lastTrigger_; }
    double LastTriggerTime() const { return lastTriggerTime_; }
    const std::unordered_map<std::string, bool>& Bools() const { return bools_; }
    // Counts changes of the triggers and bools (and reads of its fields), so a pose can tell
    // it is asked for in the same state.
    uint64_t Changes() const { return changes_; }
    std::string controller = "character";

private:
    uint64_t changes_ = 0;
    std::unordered_map<std::string, bool> bools_;
    std::string lastTrigger_;
    double lastTriggerTime_ = -1;
};

// The enabled renderers, emitters and lights on active objects outside UI trees, kept as
// they are enabled, disabled and destroyed, so drawing a frame visits only what it draws.
// In the order they were enabled. One per World.
struct RenderLists {
    std::vector<MeshRenderer*> meshes;
    std::vector<SpriteRenderer*> sprites;
    std::vector<ParticleEmitter*> emitters;
    std::vector<Light*> lights;
    std::vector<PointLight*> pointLights;
    // Counts every change to `meshes`, from a start no other World's lists share.
    uint64_t meshChanges = FirstChangeCount();
    // Counts changes of a batched mesh renderer's mesh or material.
    uint64_t meshEdits = 0;
    static uint64_t FirstChangeCount();
    static RenderLists& Get();
};

void RegisterRenderComponents();

}  // namespace engine
