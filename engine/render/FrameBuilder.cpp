#include "engine/render/FrameBuilder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/UiBasics.h"

namespace engine {

namespace {
constexpr const char* OVERLAY_ROOT_NAME = "SceneTransitionOverlay";

Mat4 Rotate(Quat q) {
    return Mat4::TRS({}, q, Vec3::One());
}
// A turn about a joint: the turn, moved so the pivot stays put (the same numbers as
// Translate(pivot) * Rotate(q) * Translate(-pivot), without the two products).
Mat4 About(Vec3 pivot, Quat q) {
    Mat4 m = Rotate(q);
    Vec3 t = pivot - m.MultiplyVector(pivot);
    m(0, 3) = t.x;
    m(1, 3) = t.y;
    m(2, 3) = t.z;
    return m;
}

// Half the diagonal of a mesh's box in its own space, and its middle.
void LocalSphere(const MeshData& m, Vec3& center, float& radius) {
    center = (m.boundsMin + m.boundsMax) * 0.5f;
    // A box of 2 by 2 by 1 has a diagonal of 3 and so a radius of 1.5.
    radius = (m.boundsMax - m.boundsMin).Length() * 0.5f;
}

// The largest stretch of the matrix along any of its axes.
float MaxScale(const Mat4& m) {
    // The columns' lengths are the scales of the axes. Taking the largest, 3 for a scale of (1, 3,
    // 2), keeps a scaled bounding sphere around the whole mesh.
    auto col = [&](int c) { return Vec3{m(0, c), m(1, c), m(2, c)}.Length(); };
    return std::max({col(0), col(1), col(2)});
}

// The main colour a model is drawn in: a white material keeps the model's own.
Color PaintOf(const MeshRenderer& r, const Model& model) {
    Color tint = r.GetMaterial().color;
    // The alpha stays the material's, so a model in its own colour can still be see-through.
    if (tint.r == 1 && tint.g == 1 && tint.b == 1)
        tint = {model.defaultPaint.r, model.defaultPaint.g, model.defaultPaint.b, tint.a};
    return tint;
}

// The model `mesh` names, looked up again only when the mesh is set again.
const Model* ModelOf(MeshRenderer& r) {
    auto& c = r.drawCache;
    if (c.lookedAt != c.meshSets) {
        c.lookedAt = c.meshSets;
        c.model = MeshLibrary::Get(r.MeshName());
        c.limbs.clear();
        c.wheels.clear();
        c.spheres.clear();
        c.poseSet = nullptr;
        c.torso = nullptr;
        c.drawn.model = nullptr;
        if (c.model) {
            for (const ModelPart& part : c.model->parts) {
                c.limbs.push_back(static_cast<int8_t>(Pose::LimbIndex(part.name)));
                c.wheels.push_back(part.name.rfind("wheel", 0) == 0);
                Vec3 centre;
                float radius;
                LocalSphere(part.mesh, centre, radius);
                c.spheres.push_back({centre.x, centre.y, centre.z, radius});
            }
            c.torso = c.model->Part("torso");
        }
    }
    return c.model;
}

// The same numbers to the bit (one that is not a number still equals itself).
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A blob laid just above the ground plane. Its strength falls evenly from 0.38 at height 0 to
// nothing at 3, so 0.19 at 1.5; below the ground counts as height 0. The larger of the x and z
// scales widens it.
FrameDraw::Shadow ShadowOf(const MeshRenderer& r, const Model& model) {
    const SceneObject* o = r.Obj();
    Vec3 pos = o->Position();
    Vec3 s = o->LossyScale();
    float height = std::max(0.0f, pos.y);
    return {{pos.x, 0.015f, pos.z},
            model.shadowRadius * std::max(std::fabs(s.x), std::fabs(s.z)),
            0.38f * std::clamp(1.0f - height / 3.0f, 0.0f, 1.0f),
            o->GetLayer()};
}

// The lights nearest to what the first camera looks at; the rest do not light this frame.
void CollectPointLights(const std::vector<PointLight*>& lights, const Camera* camera,
                        FrameDraw& f) {
    constexpr float FOCUS_DISTANCE = 15;
    // Distance is measured from a point 15 units ahead of the camera, so lights in view win over
    // those behind it. Without a camera the origin serves.
    const Vec3 eye = camera ? camera->Obj()->Position() + camera->Obj()->Forward() * FOCUS_DISTANCE
                            : Vec3::Zero();
    for (const PointLight* l : lights) {
        // Dark lights are dropped before the limit is applied, so they cannot take the place of a
        // lit one.
        float k = std::max(0.0f, l->intensity);
        if (k <= 0) continue;
        const Color c = l->color;
        f.pointLights.push_back(
            {l->Obj()->Position(), {c.r * k, c.g * k, c.b * k, 1}, l->range, l->Obj()->GetLayer()});
    }
    auto nearer = [eye](const FrameDraw::PointLight& a, const FrameDraw::PointLight& b) {
        return (a.position - eye).Length() < (b.position - eye).Length();
    };
    // Sorting happens only when there are too many lights; otherwise they keep the list's order.
    if (f.pointLights.size() > FrameDraw::MAX_POINT_LIGHTS) {
        std::partial_sort(f.pointLights.begin(),
                          f.pointLights.begin() + FrameDraw::MAX_POINT_LIGHTS, f.pointLights.end(),
                          nearer);
        f.pointLights.resize(FrameDraw::MAX_POINT_LIGHTS);
    }
}

bool UnderOverlay(const UiDrawItem& item) {
    const UiRoot* root = item.root;
    return root && root->Obj()->GetName() == OVERLAY_ROOT_NAME;
}

float ArcFill(const Material& m) {
    // "_Arc2" is the visible arc in degrees; values up to 1 are read as a share.
    float v = m.GetFloat("_Arc2", 360);
    // 90 and 0.25 both give a quarter, and a value of exactly 1 is the full circle, not one
    // degree.
    float share = v > 1 ? v / 360.0f : v;
    return Clamp01(share);
}
}  // namespace

namespace {
uint64_t g_spriteNameChanges = 0;  // names registered so far

std::map<std::string, SpriteShape, std::less<>>& SpriteNames() {
    static std::map<std::string, SpriteShape, std::less<>> names;
    return names;
}
}  // namespace

void RegisterSpriteName(const std::string& name, SpriteShape shape) {
    SpriteNames()[name] = shape;
    ++g_spriteNameChanges;
}

namespace {
// The shape resolved again only when the sprite, the shader or the registered names changed.
SpriteShape ShapeOf(SpriteRenderer& s) {
    auto& c = s.drawCache;
    if (c.names != g_spriteNameChanges || c.sprite != s.sprite || c.shader != s.material.shader) {
        c.sprite = s.sprite;
        c.shader = s.material.shader;
        c.names = g_spriteNameChanges;
        c.shape = static_cast<int>(SpriteShapeFromName(s.sprite, s.material.shader));
    }
    return static_cast<SpriteShape>(c.shape);
}
}  // namespace

SpriteShape SpriteShapeFromName(const std::string& sprite, const std::string& shader) {
    if (shader == "arc") return SpriteShape::Arc;
    if (auto& names = SpriteNames(); !names.empty())
        if (auto it = names.find(sprite); it != names.end()) return it->second;
    if (sprite == "circle" || sprite == "disc" || sprite == "dot") return SpriteShape::Circle;
    if (sprite == "ring") return SpriteShape::Ring;
    if (sprite == "arc") return SpriteShape::Arc;
    if (sprite == "diamond") return SpriteShape::Diamond;
    if (sprite == "arrow") return SpriteShape::Arrow;
    if (sprite == "rounded" || sprite == "panel" || sprite == "button")
        return SpriteShape::RoundedRect;
    if (sprite == "star") return SpriteShape::Star;
    if (sprite == "icon-instagram") return SpriteShape::Camera;
    if (sprite == "icon-lock") return SpriteShape::Lock;
    if (sprite == "ad-icon") return SpriteShape::AdBadge;
    if (sprite == "rays") return SpriteShape::Rays;
    if (sprite == "spinner") return SpriteShape::Spinner;
    if (sprite == "hand") return SpriteShape::Tap;
    if (sprite == "cone") return SpriteShape::Cone;
    if (sprite == "glow") return SpriteShape::Glow;
    return SpriteShape::Square;
}

// "square" needs its own test, since Square is also the answer for unknown names.
bool IsKnownSpriteName(const std::string& sprite) {
    return sprite == "square" || SpriteShapeFromName(sprite, "") != SpriteShape::Square;
}

namespace {
// A renderer kept by its cell is gone once its object is: a handle elsewhere (a Ref) keeps the
// cell itself alive after the object was freed.
bool Gone(const std::weak_ptr<ObjectCell>& cell) {
    const std::shared_ptr<ObjectCell> c = cell.lock();
    return !c || !c->object;
}
}  // namespace

namespace {
// What CameraViewProjection answers, made from nothing.
Mat4 ViewProjection(Vec3 position, Quat rotation, const Camera& camera, float aspect) {
    Mat4 world = Mat4::TRS(position, rotation, Vec3::One());
    // Cameras look along +z; clip space looks along -z.
    Mat4 flip;
    flip(2, 2) = -1;
    float nearClip = std::max(0.01f, camera.nearClip);
    float farClip = std::max(nearClip + 0.01f, camera.farClip);
    return Mat4::Perspective(std::clamp(camera.fieldOfView, 1.0f, 179.0f),
                             aspect > 0 ? aspect : 1.0f, nearClip, farClip) *
           flip * world.Inverse();
}
}  // namespace

Mat4 CameraViewProjection(const Camera& camera, float aspect) {
    const SceneObject* o = camera.Obj();
    // Asked for several times a frame (gauges, sight lines, the frame itself) for the same
    // camera: the last answers are kept with everything they were made from.
    struct Kept {
        bool made = false;
        Vec3 position;
        Quat rotation;
        float fieldOfView, nearClip, farClip, aspect;
        Mat4 viewProjection;
    };
    static thread_local Kept kept[4];
    static thread_local size_t next = 0;
    const Vec3 position = o->Position();
    const Quat rotation = o->Rotation();
    for (const Kept& k : kept)
        if (k.made && SameBits(k.position, position) && SameBits(k.rotation, rotation) &&
            SameBits(k.fieldOfView, camera.fieldOfView) && SameBits(k.nearClip, camera.nearClip) &&
            SameBits(k.farClip, camera.farClip) && SameBits(k.aspect, aspect))
            return k.viewProjection;
    Kept& k = kept[next];
    next = (next + 1) % 4;
    k = {true,
         position,
         rotation,
         camera.fieldOfView,
         camera.nearClip,
         camera.farClip,
         aspect,
         ViewProjection(position, rotation, camera, aspect)};
    return k.viewProjection;
}

FrameBuilder::~FrameBuilder() {
    Reset();
}

void FrameBuilder::Reset() {
    particles_.Clear();
    poses_.clear();
    wheels_.clear();
    ReleaseMembers();
    dynamic_.clear();
    batchCount_ = 0;
    batchKeys_.clear();
    seenMeshChanges_ = ~uint64_t{0};
    prunedAt_ = ~uint64_t{0};
    seenWorld_ = nullptr;
}

Pose FrameBuilder::PoseFor(const MeshRenderer& r, const PoseSet& set, double now) {
    // The animator is looked for again only when renderers come and go (or it went away).
    auto& c = const_cast<MeshRenderer&>(r).drawCache;
    const uint64_t changes = RenderLists::Get().meshChanges;
    if (c.animatorFor != changes || (c.animator && Gone(c.animatorCell))) {
        c.animator = r.Obj()->GetComponentInParent<Animator>();
        if (!c.animator) c.animator = r.Obj()->GetComponentInChildren<Animator>();
        c.animatorCell = c.animator ? c.animator->Cell() : std::weak_ptr<ObjectCell>{};
        c.animatorFor = changes;
    }
    const Animator* animator = c.animator;
    const void* key = animator ? static_cast<const void*>(animator) : static_cast<const void*>(&r);
    const auto& cell = animator ? animator->Cell() : r.Cell();
    auto& st = poses_[key];
    if (st.cell.lock() != cell) st = PoseState{cell, PoseTrack{}, {}, ~uint64_t{0}};
    // Read again only after the animator changed: copying its state costs strings and lookups.
    const uint64_t at = animator ? animator->Changes() : 0;
    const bool unchanged = st.inputAt == at;
    if (!unchanged) {
        st.input = PoseInput::From(animator);
        st.inputAt = at;
    }
    return st.track.Update(set, st.input, now, unchanged);
}

// Distance along the forward axis over the radius is the turn in radians: 0.5 units on a radius of
// 0.25 is 2 radians, about 115 degrees. Going backwards turns it back and sideways motion adds
// nothing. A renderer seen for the first time starts at its present place, so it does not spin
// from a jump.
float FrameBuilder::WheelAngle(const MeshRenderer& r, float wheelRadius) {
    auto& st = wheels_[&r];
    Vec3 p = r.Obj()->Position();
    if (st.cell.lock() != r.Cell()) st = WheelState{r.Cell(), p, 0};
    Vec3 d = p - st.lastPosition;
    st.lastPosition = p;
    float along = Vec3::Dot(d, r.Obj()->Forward());
    st.angle = std::fmod(st.angle + along / wheelRadius * RAD2DEG, 360.0f);
    return st.angle;
}

// Reads drawCache.model, so ModelOf must have run for this renderer before.
bool FrameBuilder::MayBatch(const MeshRenderer& r) const {
    const Model* model = r.drawCache.model;
    if (!settings_.batchStatic || r.drawCache.movable || !model) return false;
    // Posed, rolling, see-through and arc-shaded models change from frame to frame.
    if (!model->poseSet.empty() || model->wheelRadius > 0) return false;
    // A batch is drawn in one opaque white tint with no arc, so it has no way to carry either of
    // these for a single member.
    if (r.GetMaterial().shader == "arc" || PaintOf(r, *model).a < 0.999f) return false;
    // An outline is drawn round each object on its own.
    if (r.outline.a > 0) return false;
    // Anything else on the object may move it or change its look.
    for (const auto& c : r.Obj()->Components())
        if (c.get() != &r && !dynamic_cast<const MeshRenderer*>(c.get())) return false;
    return true;
}

void FrameBuilder::RefreshStatic() {
    RenderLists& lists = RenderLists::Get();
    const World* world = World::Current();
    if (world != seenWorld_) {
        // A new World: the old one's renderers are gone, their caches with them.
        members_.clear();
        staticShadows_.clear();
        batchCount_ = 0;
        batchKeys_.clear();
        seenWorld_ = world;
    }
    bool rebuild = false, left = false;
    // Members that went away, moved or changed leave their batches for good.
    for (Member& m : members_) {
        if (Gone(m.cell)) {
            m.leaving = left = true;
            continue;
        }
        MeshRenderer& r = *m.renderer;
        const Model* model = ModelOf(r);
        const Mat4 now = r.Obj()->LocalToWorld();
        bool same = r.IsActiveAndEnabled() && model && r.MeshName() == m.mesh &&
                    SameBits(PaintOf(r, *model), m.paint) &&
                    std::equal(std::begin(m.world.m), std::end(m.world.m), std::begin(now.m));
        if (!same) {
            r.drawCache.movable = true;
            m.leaving = left = true;
        }
    }
    for (MeshRenderer* r : lists.meshes) {
        if (r->drawCache.consideredBy == this) continue;
        r->drawCache.consideredBy = this;
        ModelOf(*r);
        if (MayBatch(*r)) rebuild = true;
    }
    if (rebuild)
        RebuildBatches();
    else if (left)
        DropLeavers();
    dynamic_.clear();
    for (MeshRenderer* r : lists.meshes)
        if (r->drawCache.batchedBy != this) dynamic_.push_back(r);
    seenMeshChanges_ = lists.meshChanges;
    seenMeshEdits_ = lists.meshEdits;
    seenMoves_ = World::Get().WatchedMoves();
}

void FrameBuilder::ReleaseMembers() {
    for (Member& m : members_)
        if (!Gone(m.cell)) {
            m.renderer->drawCache.batchedBy = nullptr;
            m.renderer->Obj()->WatchMoves(false);
        }
    members_.clear();
    staticShadows_.clear();
}

// Groups by layer, lighting and ground square, as a batch has one layer, one unlit flag and one
// bounding sphere. With cells of 20, x 45 and z -5 give 2 and -1; floor, unlike truncation, keeps
// the squares on both sides of zero apart.
FrameBuilder::BatchKey FrameBuilder::KeyOf(const MeshRenderer& r, const Mat4& world) const {
    const float cell = std::max(1.0f, settings_.batchCellSize);
    return {r.Obj()->GetLayer(), r.GetMaterial().shader == "unlit",
            static_cast<int>(std::floor(world(0, 3) / cell)),
            static_cast<int>(std::floor(world(2, 3) / cell))};
}

// Keys are only added until Reset or a new World clears them, so a slot keeps its number across
// rebuilds and can be compared with a renderer's batchSlot. Batches left from before a clear are
// reused with their storage.
size_t FrameBuilder::BatchSlot(const BatchKey& k) {
    std::vector<BatchKey>& keys = batchKeys_;
    for (size_t i = 0; i < keys.size(); ++i) {
        const BatchKey& o = keys[i];
        if (o.layer == k.layer && o.unlit == k.unlit && o.cellX == k.cellX && o.cellZ == k.cellZ)
            return i;
    }
    keys.push_back(k);
    if (batches_.size() < keys.size()) batches_.push_back(std::make_unique<Batch>());
    Batch& b = *batches_[keys.size() - 1];
    b.mesh.vertices.clear();
    b.layer = k.layer;
    b.unlit = k.unlit;
    b.dirty = true;
    return keys.size() - 1;
}

// A slot stays after its last member has left, so only batches with vertices count.
size_t FrameBuilder::Batches() const {
    size_t n = 0;
    for (size_t i = 0; i < batchCount_; ++i) n += !batches_[i]->mesh.vertices.empty();
    return n;
}

void FrameBuilder::RebuildBatches() {
    // Who belongs to which batch now, in the lists' order; a renderer that joins a batch or
    // moves to another makes it dirty.
    const uint64_t rebuild = ++rebuilds_;
    auto dirty = [&](size_t slot) {
        if (slot < batchKeys_.size()) batches_[slot]->dirty = true;
    };
    std::vector<Member>& next = nextMembers_;
    next.clear();
    for (MeshRenderer* r : RenderLists::Get().meshes) {
        if (r->drawCache.consideredBy != this || !MayBatch(*r)) continue;
        const Mat4 world = r->Obj()->LocalToWorld();
        const size_t slot = BatchSlot(KeyOf(*r, world));
        const bool was = r->drawCache.batchedBy == this;
        if (!was || r->drawCache.batchSlot != slot) {
            dirty(slot);
            if (was) dirty(r->drawCache.batchSlot);
        }
        r->drawCache.batchedAt = rebuild;
        next.push_back({r,
                        r->Cell(),
                        world,
                        PaintOf(*r, *r->drawCache.model),
                        r->MeshName(),
                        slot,
                        false,
                        {},
                        false});
    }
    // So does one that left it: gone, changed, or kept out now.
    for (const Member& m : members_)
        if (Gone(m.cell) || m.renderer->drawCache.batchedAt != rebuild) dirty(m.batch);
    ReleaseMembers();
    batchCount_ = batchKeys_.size();
    for (size_t i = 0; i < batchCount_; ++i)
        if (batches_[i]->dirty) batches_[i]->mesh.vertices.clear();
    for (Member& m : next) {
        MeshRenderer* r = m.renderer;
        const Model& model = *r->drawCache.model;
        if (batches_[m.batch]->dirty) AddVertices(m);
        m.shadowed = r->castShadows && model.shadowRadius > 0;
        if (m.shadowed) {
            m.shadow = ShadowOf(*r, model);
            staticShadows_.push_back(m.shadow);
        }
        r->drawCache.batchedBy = this;
        r->drawCache.batchSlot = m.batch;
        r->Obj()->WatchMoves(true);
    }
    std::swap(members_, next);
    FinishBatches();
}

void FrameBuilder::DropLeavers() {
    unwatch_.clear();
    size_t kept = 0;
    for (size_t i = 0; i < members_.size(); ++i) {
        Member& m = members_[i];
        if (m.leaving) {
            batches_[m.batch]->dirty = true;
            if (!Gone(m.cell)) {
                m.renderer->drawCache.batchedBy = nullptr;
                unwatch_.push_back(m.renderer->Obj());
            }
            continue;
        }
        if (kept != i) members_[kept] = std::move(m);
        ++kept;
    }
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(kept), members_.end());
    // An object stays watched while a renderer of it is still batched.
    for (SceneObject* o : unwatch_)
        if (std::none_of(members_.begin(), members_.end(),
                         [o](const Member& m) { return m.renderer->Obj() == o; }))
            o->WatchMoves(false);
    staticShadows_.clear();
    for (const Member& m : members_)
        if (m.shadowed) staticShadows_.push_back(m.shadow);
    for (size_t i = 0; i < batchCount_; ++i)
        if (batches_[i]->dirty) batches_[i]->mesh.vertices.clear();
    for (const Member& m : members_)
        if (batches_[m.batch]->dirty) AddVertices(m);
    FinishBatches();
}

void FrameBuilder::AddVertices(const Member& m) {
    Batch& b = *batches_[m.batch];
    // The vertices in the world, with the normals turned as the mesh shader turns them and the
    // main colour painted in as it paints it, so one batch takes every colour.
    for (const ModelPart& part : m.renderer->drawCache.model->parts)
        for (MeshVertex v : part.mesh.vertices) {
            v.position = m.world.MultiplyPoint(v.position);
            v.normal = m.world.MultiplyVector(v.normal);
            if (v.paint > 0) {
                v.color = {std::min(m.paint.r * v.paint, 1.0f), std::min(m.paint.g * v.paint, 1.0f),
                           std::min(m.paint.b * v.paint, 1.0f), v.color.a};
                v.paint = 0;
            }
            b.mesh.vertices.push_back(v);
        }
}

void FrameBuilder::FinishBatches() {
    static std::atomic<uint64_t> revisions{0};
    for (size_t i = 0; i < batches_.size(); ++i) {
        Batch& b = *batches_[i];
        if (i >= batchCount_) {
            b.mesh.vertices.clear();
            b.dirty = false;
            continue;
        }
        if (!b.dirty) continue;
        ComputeBounds(b.mesh);
        b.mesh.revision = ++revisions;
        LocalSphere(b.mesh, b.center, b.radius);
        b.dirty = false;
    }
}

void FrameBuilder::AddParts(const MeshRenderer& cr, double now) {
    MeshRenderer& r = const_cast<MeshRenderer&>(cr);
    const Model* model = ModelOf(r);
    if (!model) return;
    FrameDraw& f = frame_;
    const SceneObject* o = r.Obj();
    auto& d = r.drawCache.drawn;
    const size_t count = model->parts.size();
    const bool fresh = d.model != model;
    if (fresh) {
        d.model = model;
        d.locals.assign(count, Mat4{});
        d.worlds.resize(count);
        d.centers.resize(count);
        d.radii.resize(count);
    }
    // The material is read every frame: a game may keep it and change it in place.
    const Material& material = r.GetMaterial();
    const Color tint = PaintOf(r, *model);
    const bool unlit = material.shader == "unlit";
    const float arc = material.shader == "arc" ? ArcFill(material) : -1.0f;

    const Mat4 world = o->LocalToWorld();
    const bool moved = fresh || !SameBits(world, d.world);
    if (moved) {
        d.world = world;
        // Poses and wheels only turn parts about their joints: the stretch is the object's.
        d.scale = MaxScale(world);
    }
    // Which parts' places in the object changed this frame.
    std::vector<uint8_t>& turned = turned_;
    turned.assign(count, fresh);
    // Looked up until found: pose sets may be registered after the model was first seen.
    if (!r.drawCache.poseSet && !model->poseSet.empty())
        r.drawCache.poseSet = PoseSets::Get(model->poseSet);
    const PoseSet* poses = r.drawCache.poseSet;
    if (!poses && !model->poseSet.empty() && warnedPoseSets_.insert(model->poseSet).second)
        Log::Warning("The model \"" + model->name + "\" names the pose set \"" + model->poseSet +
                     "\", which is not registered; drawn unposed");
    if (poses) {
        const Pose p = PoseFor(r, *poses, now);
        auto same = [&](int limb) { return !fresh && SameBits(p.limbs[limb], d.pose.limbs[limb]); };
        const bool rootKept = !fresh && SameBits(p.rootOffset, d.pose.rootOffset) &&
                              SameBits(p.rootRotation, d.pose.rootRotation);
        const bool upperKept = rootKept && same(Pose::Torso);
        if (!rootKept) d.root = Mat4::TRS(p.rootOffset, p.rootRotation, Vec3::One());
        if (!upperKept) {
            const ModelPart* torso = r.drawCache.torso;
            d.upper = torso ? d.root * About(torso->pivot, p.limbs[Pose::Torso]) : d.root;
        }
        for (size_t i = 0; i < count; ++i) {
            const ModelPart& part = model->parts[i];
            const int limb = r.drawCache.limbs[i];
            if (limb == Pose::Torso) {
                if (upperKept) continue;
                d.locals[i] = d.upper;
            } else if (limb == Pose::Head || limb == Pose::ArmL || limb == Pose::ArmR) {
                if (upperKept && same(limb)) continue;
                d.locals[i] = d.upper * About(part.pivot, p.limbs[limb]);
            } else if (limb >= 0) {
                if (rootKept && same(limb)) continue;
                d.locals[i] = d.root * About(part.pivot, p.limbs[limb]);
            } else {
                if (rootKept) continue;
                d.locals[i] = d.root;
            }
            turned[i] = 1;
        }
        d.pose = p;
    } else if (model->wheelRadius > 0) {
        const float spin = WheelAngle(r, model->wheelRadius);
        if (fresh || !SameBits(spin, d.wheelAngle)) {
            d.wheelAngle = spin;
            const Quat turn = Quat::AngleAxis(spin, Vec3::Right());
            for (size_t i = 0; i < count; ++i)
                if (r.drawCache.wheels[i]) {
                    d.locals[i] = About(model->parts[i].pivot, turn);
                    turned[i] = 1;
                }
        }
    }
    // Parts of a model that neither poses nor rolls sit where the object is.
    const bool jointed = poses || model->wheelRadius > 0;
    const auto& spheres = r.drawCache.spheres;
    for (size_t i = 0; i < count; ++i) {
        if (!moved && !turned[i]) continue;
        d.worlds[i] = jointed ? world * d.locals[i] : world;
        const Mat4& m = d.worlds[i];
        const auto& sp = spheres[i];
        d.centers[i] = {m(0, 0) * sp.x + m(0, 1) * sp.y + m(0, 2) * sp.z + m(0, 3),
                        m(1, 0) * sp.x + m(1, 1) * sp.y + m(1, 2) * sp.z + m(1, 3),
                        m(2, 0) * sp.x + m(2, 1) * sp.y + m(2, 2) * sp.z + m(2, 3)};
        d.radii[i] = sp.radius * d.scale;
    }

    const int layer = o->GetLayer();
    const Color outline = r.outline;
    const float outlineWidth = r.outline.a > 0 ? std::max(0.0f, r.outlineWidth) : 0.0f;
    const size_t first = f.parts.size();
    for (size_t i = 0; i < count; ++i) {
        FrameDraw::Part& p = f.parts.emplace_back();
        p.mesh = &model->parts[i].mesh;
        p.world = d.worlds[i];
        p.paint = tint;
        p.layer = layer;
        p.unlit = unlit;
        p.arcFill = arc;
        p.center = d.centers[i];
        p.radius = d.radii[i];
        p.outline = outline;
        p.outlineWidth = outlineWidth;
    }
    if (!model->joined.vertices.empty() && count > 0) {
        f.parts[first].joined = &model->joined;
        f.parts[first].joinedParts = static_cast<int>(count);
    }
    // Where the shadow falls follows the object alone; kept whether it is cast or not, so
    // switching it on shows it where the object is.
    if (model->shadowRadius > 0) {
        if (moved) {
            const FrameDraw::Shadow s = ShadowOf(r, *model);
            d.shadowAt = s.position;
            d.shadowRadius = s.radius;
            d.shadowStrength = s.strength;
        }
        if (r.castShadows)
            f.shadows.push_back({d.shadowAt, d.shadowRadius, d.shadowStrength, layer});
    }
}

const FrameDraw& FrameBuilder::Build(int width, int height, float dt, double now) {
    FrameDraw& f = frame_;
    f.width = width;
    f.height = height;
    f.views.clear();
    f.parts.clear();
    f.sprites.clear();
    f.billboards.clear();
    f.shadows.clear();
    f.pointLights.clear();
    RenderLists& lists = RenderLists::Get();

    cameras_.clear();
    for (const Camera* cam : Camera::All())
        if (cam->IsActiveAndEnabled() && !cam->Obj()->GetComponentInParent<UiRoot>())
            cameras_.push_back(cam);
    // Stable, by insertion: a camera or two, and no buffer to allocate each frame.
    for (size_t i = 1; i < cameras_.size(); ++i)
        for (size_t j = i; j > 0 && cameras_[j]->depth < cameras_[j - 1]->depth; --j)
            std::swap(cameras_[j], cameras_[j - 1]);
    float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    for (const Camera* cam : cameras_) {
        FrameDraw::View v;
        v.viewProjection = CameraViewProjection(*cam, aspect);
        v.frustum = Frustum::FromViewProjection(v.viewProjection);
        v.eye = cam->Obj()->Position();
        v.right = cam->Obj()->Right();
        v.up = cam->Obj()->Up();
        v.clear = cam->backgroundColor;
        v.cullingMask = cam->cullingMask;
        v.clearColor = f.views.empty();
        v.farClip = cam->farClip;
        f.views.push_back(v);
    }

    f.lightDirection = FrameDraw{}.lightDirection;
    f.lightColor = FrameDraw{}.lightColor;
    if (!lists.lights.empty()) {
        const Light* light = lists.lights.front();
        f.lightDirection = light->Obj()->Forward().Normalized();
        Color lc = light->color;
        float k = std::max(0.0f, light->intensity);
        f.lightColor = {lc.r * k, lc.g * k, lc.b * k, 1};
    }
    f.ambient = RenderSettings::ambientLight;
    f.flatAmbient = RenderSettings::ambientMode == AmbientMode::Flat;
    f.fogColor = RenderSettings::fogColor;
    f.fogStart = RenderSettings::fogStart;
    f.fogEnd = RenderSettings::fogEnd;
    CollectPointLights(lists.pointLights, cameras_.empty() ? nullptr : cameras_.front(), f);

    // The batches are looked at again only when renderers came or went, a batched one moved,
    // or a renderer's mesh or material was changed.
    if (lists.meshChanges != seenMeshChanges_ || World::Current() != seenWorld_ ||
        World::Get().WatchedMoves() != seenMoves_ || lists.meshEdits != seenMeshEdits_)
        RefreshStatic();
    for (size_t i = 0; i < batchCount_; ++i) {
        const Batch& b = *batches_[i];
        if (b.mesh.vertices.empty()) continue;
        f.parts.push_back(
            {&b.mesh, Mat4{}, Color::White(), b.layer, b.unlit, -1.0f, b.center, b.radius});
    }
    f.shadows.insert(f.shadows.end(), staticShadows_.begin(), staticShadows_.end());
    for (const MeshRenderer* r : dynamic_) AddParts(*r, now);
    // Forget state of objects that are gone (their renderers left the lists; a state whose
    // object is replaced at the same address starts again where it is looked up).
    if (lists.meshChanges != prunedAt_) {
        prunedAt_ = lists.meshChanges;
        std::erase_if(poses_, [](auto& kv) { return Gone(kv.second.cell); });
        std::erase_if(wheels_, [](auto& kv) { return Gone(kv.second.cell); });
    }

    for (const SpriteRenderer* s : lists.sprites) {
        FrameDraw::Sprite d;
        d.world = s->Obj()->LocalToWorld();
        d.color = s->color;
        d.shape = ShapeOf(*const_cast<SpriteRenderer*>(s));
        d.fill = d.shape == SpriteShape::Arc || d.shape == SpriteShape::Cone ? ArcFill(s->material)
                 : d.shape == SpriteShape::Ring ? Clamp01(s->material.GetFloat("_Fill", 1))
                                                : 1.0f;
        d.inner = d.shape == SpriteShape::Ring || d.shape == SpriteShape::Arc
                      ? Clamp01(s->material.GetFloat("_Inner", 0.72f))
                      : 0.0f;
        d.sortingOrder = s->sortingOrder;
        d.layer = s->Obj()->GetLayer();
        d.center = s->Obj()->Position();
        // The unit quad's corners lie within half its diagonal.
        d.radius = 0.7072f * MaxScale(d.world);
        if (d.color.a > 0) f.sprites.push_back(d);
    }

    particles_.Update(lists.emitters, dt, now);
    for (const ParticleEmitter* e : lists.emitters) {
        const ParticleSimulation::Emitter* st = particles_.StateOf(e);
        if (!st) continue;
        const std::vector<Particle>* list = &st->particles;
        const ParticleKind* kind = st->kind;
        bool glow = kind && kind->glow, shrinks = kind && kind->shrinks;
        int layer = e->Obj()->GetLayer();
        for (const Particle& p : *list) {
            float t = p.life > 0 ? p.age / p.life : 1;
            Color col = p.color;
            // Fade out over the last third of a life.
            col.a *= Clamp01((1 - t) * 3);
            float size = p.size * (shrinks ? (1.4f - t) : 1.0f);
            f.billboards.push_back({p.position, size, p.aspect, p.angle, p.flip, col, glow, layer});
        }
    }

    BuildUiDrawList(f.ui);
    // The transition overlay goes last, everything else keeping its order.
    overlay_.clear();
    size_t kept = 0;
    for (size_t i = 0; i < f.ui.size(); ++i) {
        if (UnderOverlay(f.ui[i]))
            overlay_.push_back(f.ui[i]);
        else
            f.ui[kept++] = f.ui[i];
    }
    f.ui.resize(kept);
    f.ui.insert(f.ui.end(), overlay_.begin(), overlay_.end());
    if (!settings_.cull) {
        for (auto& p : f.parts) p.radius = -1;
        for (auto& s : f.sprites) s.radius = -1;
    }
    return f;
}

}  // namespace engine
