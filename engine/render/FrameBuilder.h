#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Frustum.h"
#include "engine/render/Mesh.h"
#include "engine/render/Particles.h"
#include "engine/render/Pose.h"
#include "engine/ui/UiTree.h"

namespace engine {

class Camera;
class MeshRenderer;
class World;

// Shapes that sprites and UI images are drawn as (signed-distance shapes in the shader).
// Sprite names: "circle" (also "disc", "dot"), "ring", "arc", "gem" ("diamond"), "arrow",
// "rounded" ("panel", "button"), "star", "icon-instagram", "icon-lock", "ad-icon", "rays",
// "spinner", "hand" (a tap mark), "cone" (a sector centred on the object's forward, "_Arc2"
// degrees wide, fading toward its rim), "glow" (a soft pool of light); any other name is a plain
// rectangle. UI images also take the symbol icons "icon-settings", "icon-close", "icon-play",
// "icon-restart", "icon-sound", "icon-star", "icon-rate", "icon-heart" ("heart"), "icon-check",
// "icon-home", "icon-back", "icon-key", "icon-share", "icon-video", "icon-trophy", "icon-info",
// "icon-challenges", "icon-skins", "icon-skip", "icon-vibration" and "icon-notifications", drawn
// from the font.
enum class SpriteShape {
    Square,
    Circle,
    Ring,
    Arc,
    Diamond,
    Arrow,
    RoundedRect,
    Star,
    Camera,
    Lock,
    AdBadge,
    Rays,
    Spinner,
    Tap,
    Cone,
    Glow
};
SpriteShape SpriteShapeFromName(const std::string& sprite, const std::string& shader);
// Another name for a shape, a game's own (before its content is read).
void RegisterSpriteName(const std::string& name, SpriteShape shape);
// A name SpriteShapeFromName knows ("square" included).
bool IsKnownSpriteName(const std::string& sprite);

// Everything one frame draws, resolved to world matrices and screen pixels; what a
// renderer needs and nothing about how it draws.
struct FrameDraw {
    struct View {
        Mat4 viewProjection;
        Vec3 eye;
        Vec3 right{1, 0, 0}, up{0, 1, 0};  // the camera's axes, for particles facing it
        Color clear;
        int cullingMask = -1;
        bool clearColor = true;
        float farClip = 1000;
        Frustum frustum;  // of viewProjection
    };
    struct Part {
        const MeshData* mesh = nullptr;
        Mat4 world;
        Color paint;  // the main colour; its alpha applies to the whole part
        int layer = 0;
        bool unlit = false;
        // The "arc" material: share of the ring shown, clockwise from +z; below 0 for none.
        float arcFill = -1;
        // A sphere around the part in the world, for culling; a radius below 0: unbounded.
        Vec3 center;
        float radius = -1;
        // A line round the part in this colour (alpha 0: none), `outlineWidth` wide.
        Color outline{0, 0, 0, 0};
        float outlineWidth = 0;
        // On the first part of a model with a joined mesh (Model::joined): that mesh, and
        // how many parts from this one on are the model's, in its order; a renderer may draw
        // them in one call.
        const MeshData* joined = nullptr;
        int joinedParts = 0;
    };
    struct Sprite {
        Mat4 world;  // the unit quad lies in x/z, -0.5..0.5
        Color color;
        SpriteShape shape = SpriteShape::Circle;
        // arc: share of the ring shown, clockwise from the top; cone: its width; ring: how
        // strongly its inside shows ("_Fill", 1 by default), the edge line staying as it is
        float fill = 1;
        float inner = 0;  // ring and arc: inner radius as a share of the outer
        int sortingOrder = 0;
        int layer = 0;
        Vec3 center;
        float radius = -1;  // around `center`, for culling; below 0: unbounded
    };
    struct Billboard {
        Vec3 position;
        float size = 0.1f, aspect = 1, angle = 0, flip = 0;
        Color color;
        bool glow = false;  // added light (flashes, sparkles)
        int layer = 0;
    };
    struct PointLight {
        Vec3 position;
        Color color;  // times its intensity
        float range = 1;
        int layer = 0;
    };
    // Lights no more than this many (the nearest to the first camera).
    static constexpr size_t MAX_POINT_LIGHTS = 8;
    struct Shadow {
        Vec3 position;
        float radius = 0.5f;
        float strength = 0.35f;
        int layer = 0;
    };

    int width = 0, height = 0;
    std::vector<View> views;
    Vec3 lightDirection{0.3f, -0.85f, 0.42f};  // the way the light travels
    Color lightColor{1, 0.97f, 0.9f, 1};
    Color ambient{0.45f, 0.45f, 0.5f, 1};
    // Flat ambient: the same from every side; otherwise brighter from the sky than the ground.
    bool flatAmbient = false;
    // Fog from `fogStart` to `fogEnd` (shares of a view's far clip) toward `fogColor`, or
    // toward the view's clear colour when its alpha is 0.
    Color fogColor{0, 0, 0, 0};
    float fogStart = 0.55f, fogEnd = 1.0f;
    std::vector<PointLight> pointLights;
    std::vector<Part> parts;
    std::vector<Sprite> sprites;
    std::vector<Billboard> billboards;
    std::vector<Shadow> shadows;
    std::vector<UiDrawItem> ui;
};

// Turns the scene into a FrameDraw: cameras, the light, meshes (posed models follow their
// animators, wheels roll), sprites, particles and the UI, back to front, with the transition
// overlay always last. Keeps what must live across frames (poses, particles, wheel turns,
// the frame's lists) and merges the meshes that stay put into one mesh per material and
// patch of ground when they first appear (static batches); one that later moves, changes or
// goes away is taken out of its batch and drawn on its own from then on.
class FrameBuilder {
public:
    struct Settings {
        bool batchStatic = true;
        float batchCellSize = 24;  // metres of ground one batch covers at most, for culling
        // Bounds for leaving out what a view cannot see; without, every part and sprite is
        // drawn (shadows are always culled).
        bool cull = true;
    };
    FrameBuilder() = default;
    explicit FrameBuilder(Settings settings) : settings_(settings) {}
    FrameBuilder(const FrameBuilder&) = delete;
    FrameBuilder& operator=(const FrameBuilder&) = delete;
    ~FrameBuilder();

    // The frame, valid until the next Build or Reset.
    const FrameDraw& Build(int width, int height, float deltaTime, double now);
    ParticleSimulation& Particles() { return particles_; }
    void Reset();
    // Renderers drawn as parts of static batches, and the batches, after the last Build.
    size_t BatchedRenderers() const { return members_.size(); }
    size_t Batches() const;

private:
    struct Batch {
        MeshData mesh;
        int layer = 0;
        bool unlit = false;
        Vec3 center;
        float radius = 0;
        bool dirty = false;  // gained or lost a member: its vertices are made again
    };
    struct BatchKey {
        int layer;
        bool unlit;
        int cellX, cellZ;
    };
    struct Member {
        MeshRenderer* renderer;
        std::weak_ptr<ObjectCell> cell;
        Mat4 world;
        Color paint;
        std::string mesh;
        size_t batch;
        bool shadowed = false;  // casts `shadow`
        FrameDraw::Shadow shadow;
        bool leaving = false;  // gone, moved or changed since it joined
    };
    // Brings the batches up to date with the lists: takes out what moved, changed or went
    // away and adds renderers seen for the first time that may be batched.
    void RefreshStatic();
    // Batches that gained or lost a member are made again; the others are kept as they are.
    void RebuildBatches();
    // The same when members only left: who stays keeps their batch and shadow as they are.
    void DropLeavers();
    // Appends the member's vertices, placed in the world and painted, to its batch.
    void AddVertices(const Member& m);
    // Bounds and a new revision for each batch made again.
    void FinishBatches();
    void ReleaseMembers();
    BatchKey KeyOf(const MeshRenderer& r, const Mat4& world) const;
    // The slot of the batch for `key`, a new (empty) one if there is none yet.
    size_t BatchSlot(const BatchKey& key);
    bool MayBatch(const MeshRenderer& r) const;
    void AddParts(const MeshRenderer& r, double now);
    struct PoseState {
        std::weak_ptr<ObjectCell> cell;
        PoseTrack track;
        PoseInput input;  // what the animator said at its change `inputAt`
        uint64_t inputAt = ~uint64_t{0};
    };
    struct WheelState {
        std::weak_ptr<ObjectCell> cell;
        Vec3 lastPosition;
        float angle = 0;
    };
    Pose PoseFor(const MeshRenderer& r, const PoseSet& set, double now);
    float WheelAngle(const MeshRenderer& r, float wheelRadius);

    Settings settings_;
    FrameDraw frame_;
    ParticleSimulation particles_;
    std::unordered_map<const void*, PoseState> poses_;
    std::unordered_map<const void*, WheelState> wheels_;
    std::set<std::string> warnedPoseSets_;
    std::vector<uint8_t> turned_;  // AddParts: which parts turned this frame (kept storage)
    std::vector<const Camera*> cameras_;
    std::vector<UiDrawItem> overlay_;
    // Static batches: the slots keep their addresses, so the GPU copies are reused.
    std::vector<std::unique_ptr<Batch>> batches_;
    size_t batchCount_ = 0;
    std::vector<BatchKey> batchKeys_;
    std::vector<Member> members_;
    std::vector<Member> nextMembers_;    // kept: a rebuild does not allocate once warmed up
    std::vector<SceneObject*> unwatch_;  // DropLeavers: objects whose renderers left
    uint64_t rebuilds_ = 0;
    std::vector<FrameDraw::Shadow> staticShadows_;
    std::vector<MeshRenderer*> dynamic_;
    uint64_t seenMeshChanges_ = ~uint64_t{0};
    uint64_t seenMeshEdits_ = ~uint64_t{0};
    uint64_t seenMoves_ = ~uint64_t{0};
    uint64_t prunedAt_ = ~uint64_t{0};  // the list change poses and wheels were pruned at
    const World* seenWorld_ = nullptr;
};

// The view of a camera on a screen of this aspect (width / height): world to clip space.
// Cameras look along their +z, with +x to the right.
Mat4 CameraViewProjection(const Camera& camera, float aspect);

}  // namespace engine
