#include "engine/render/FrameBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/UiBasics.h"

namespace engine {

namespace {
constexpr const char* OVERLAY_ROOT_NAME = "SceneTransitionOverlay";

Mat4 Translate(Vec3 t) {
    return Mat4::TRS(t, Quat::Identity(), Vec3::One());
}
Mat4 Rotate(Quat q) {
    return Mat4::TRS({}, q, Vec3::One());
}
// A turn about a joint.
Mat4 About(Vec3 pivot, Quat q) {
    return Translate(pivot) * Rotate(q) * Translate(-pivot);
}

struct Collected {
    std::vector<const MeshRenderer*> meshes;
    std::vector<const SpriteRenderer*> sprites;
    std::vector<ParticleEmitter*> emitters;
    std::vector<const Camera*> cameras;
    std::vector<const PointLight*> pointLights;
    const Light* light = nullptr;
};

void Walk(const SceneObject* o, Collected& c) {
    if (!o->ActiveSelf() || o->IsDestroyed()) return;
    // UI trees are drawn by the UI pass.
    if (o->GetComponent<UiRoot>()) return;
    for (auto& comp : o->Components()) {
        Component* k = comp.get();
        if (!k->IsEnabled() || k->IsDestroyed()) continue;
        if (auto* m = dynamic_cast<MeshRenderer*>(k))
            c.meshes.push_back(m);
        else if (auto* s = dynamic_cast<SpriteRenderer*>(k))
            c.sprites.push_back(s);
        else if (auto* e = dynamic_cast<ParticleEmitter*>(k))
            c.emitters.push_back(e);
        else if (auto* cam = dynamic_cast<Camera*>(k))
            c.cameras.push_back(cam);
        else if (auto* pl = dynamic_cast<PointLight*>(k))
            c.pointLights.push_back(pl);
        else if (auto* l = dynamic_cast<Light*>(k); l && !c.light)
            c.light = l;
    }
    for (size_t i = 0; i < o->ChildCount(); ++i) Walk(o->GetChild(i), c);
}

void WalkScene(const Scene* s, Collected& c) {
    if (!s) return;
    for (size_t i = 0; i < s->RootCount(); ++i) Walk(s->GetRoot(i), c);
}

// The lights nearest to what the first camera looks at; the rest do not light this frame.
void CollectPointLights(const std::vector<const PointLight*>& lights, const Camera* camera,
                        FrameDraw& f) {
    constexpr float FOCUS_DISTANCE = 15;
    const Vec3 eye = camera ? camera->Obj()->Position() + camera->Obj()->Forward() * FOCUS_DISTANCE
                            : Vec3::Zero();
    for (const PointLight* l : lights) {
        float k = std::max(0.0f, l->intensity);
        if (k <= 0) continue;
        const Color c = l->color;
        f.pointLights.push_back(
            {l->Obj()->Position(), {c.r * k, c.g * k, c.b * k, 1}, l->range, l->Obj()->GetLayer()});
    }
    auto nearer = [eye](const FrameDraw::PointLight& a, const FrameDraw::PointLight& b) {
        return (a.position - eye).Length() < (b.position - eye).Length();
    };
    if (f.pointLights.size() > FrameDraw::MAX_POINT_LIGHTS) {
        std::partial_sort(f.pointLights.begin(),
                          f.pointLights.begin() + FrameDraw::MAX_POINT_LIGHTS, f.pointLights.end(),
                          nearer);
        f.pointLights.resize(FrameDraw::MAX_POINT_LIGHTS);
    }
}

bool UnderOverlay(const UiDrawItem& item) {
    const UiRoot* root = item.object ? TopUiRootOf(item.object) : nullptr;
    return root && root->Obj()->GetName() == OVERLAY_ROOT_NAME;
}

float ArcFill(const Material& m) {
    // "_Arc2" is the visible arc in degrees; values up to 1 are read as a share.
    float v = m.GetFloat("_Arc2", 360);
    float share = v > 1 ? v / 360.0f : v;
    return Clamp01(share);
}
}  // namespace

SpriteShape SpriteShapeFromName(const std::string& sprite, const std::string& shader) {
    if (shader == "arc") return SpriteShape::Arc;
    if (sprite == "circle" || sprite == "disc" || sprite == "dot") return SpriteShape::Circle;
    if (sprite == "ring") return SpriteShape::Ring;
    if (sprite == "arc") return SpriteShape::Arc;
    if (sprite == "gem" || sprite == "diamond") return SpriteShape::Gem;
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

bool IsKnownSpriteName(const std::string& sprite) {
    return sprite == "square" || SpriteShapeFromName(sprite, "") != SpriteShape::Square;
}

Mat4 CameraViewProjection(const Camera& camera, float aspect) {
    const SceneObject* o = camera.Obj();
    Mat4 world = Mat4::TRS(o->Position(), o->Rotation(), Vec3::One());
    // Cameras look along +z; clip space looks along -z.
    Mat4 flip;
    flip(2, 2) = -1;
    float nearClip = std::max(0.01f, camera.nearClip);
    float farClip = std::max(nearClip + 0.01f, camera.farClip);
    return Mat4::Perspective(std::clamp(camera.fieldOfView, 1.0f, 179.0f),
                             aspect > 0 ? aspect : 1.0f, nearClip, farClip) *
           flip * world.Inverse();
}

void FrameBuilder::Reset() {
    particles_.Clear();
    poses_.clear();
    wheels_.clear();
}

Pose FrameBuilder::PoseFor(const MeshRenderer& r, const PoseSet& set, double now) {
    const Animator* animator = r.Obj()->GetComponentInParent<Animator>();
    if (!animator) animator = r.Obj()->GetComponentInChildren<Animator>();
    const void* key = animator ? static_cast<const void*>(animator) : static_cast<const void*>(&r);
    const auto& cell = animator ? animator->Cell() : r.Cell();
    auto& st = poses_[key];
    if (st.cell.lock() != cell) st = PoseState{cell, PoseTrack{}};
    return st.track.Update(set, PoseInput::From(animator), now);
}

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

FrameDraw FrameBuilder::Build(int width, int height, float dt, double now) {
    FrameDraw f;
    f.width = width;
    f.height = height;
    Collected c;
    WalkScene(World::Get().ActiveScene(), c);
    WalkScene(World::Get().PersistentScene(), c);

    std::sort(c.cameras.begin(), c.cameras.end(),
              [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    for (const Camera* cam : c.cameras) {
        FrameDraw::View v;
        v.viewProjection = CameraViewProjection(*cam, aspect);
        v.eye = cam->Obj()->Position();
        v.right = cam->Obj()->Right();
        v.up = cam->Obj()->Up();
        v.clear = cam->backgroundColor;
        v.cullingMask = cam->cullingMask;
        v.clearColor = f.views.empty();
        v.farClip = cam->farClip;
        f.views.push_back(v);
    }

    if (c.light) {
        f.lightDirection = c.light->Obj()->Forward().Normalized();
        Color lc = c.light->color;
        float k = std::max(0.0f, c.light->intensity);
        f.lightColor = {lc.r * k, lc.g * k, lc.b * k, 1};
    }
    f.ambient = RenderSettings::ambientLight;
    f.flatAmbient = RenderSettings::ambientMode == AmbientMode::Flat;
    f.fogColor = RenderSettings::fogColor;
    f.fogStart = RenderSettings::fogStart;
    f.fogEnd = RenderSettings::fogEnd;
    CollectPointLights(c.pointLights, c.cameras.empty() ? nullptr : c.cameras.front(), f);

    for (const MeshRenderer* r : c.meshes) {
        const Model* model = MeshLibrary::Get(r->mesh);
        if (!model) continue;
        const SceneObject* o = r->Obj();
        Mat4 world = o->LocalToWorld();
        int layer = o->GetLayer();
        Color tint = r->material.color;
        // A white material leaves the model in its own main colour.
        if (tint.r == 1 && tint.g == 1 && tint.b == 1)
            tint = {model->defaultPaint.r, model->defaultPaint.g, model->defaultPaint.b, tint.a};
        bool unlit = r->material.shader == "unlit";
        float arc = r->material.shader == "arc" ? ArcFill(r->material) : -1.0f;
        const Color outline = r->outline;
        const float outlineWidth = outline.a > 0 ? std::max(0.0f, r->outlineWidth) : 0.0f;
        const PoseSet* poses = model->poseSet.empty() ? nullptr : PoseSets::Get(model->poseSet);
        if (!poses && !model->poseSet.empty() && warnedPoseSets_.insert(model->poseSet).second)
            Log::Warning("The model \"" + model->name + "\" names the pose set \"" +
                         model->poseSet + "\", which is not registered; drawn unposed");
        if (poses) {
            Pose p = PoseFor(*r, *poses, now);
            Mat4 root = world * Translate(p.rootOffset) * Rotate(p.rootRotation);
            const ModelPart* torso = model->Part("torso");
            Mat4 upper = root * (torso ? About(torso->pivot, p.limbs[Pose::Torso]) : Mat4{});
            for (const ModelPart& part : model->parts) {
                int limb = Pose::LimbIndex(part.name);
                Mat4 m;
                if (limb == Pose::Torso)
                    m = upper;
                else if (limb == Pose::Head || limb == Pose::ArmL || limb == Pose::ArmR)
                    m = upper * About(part.pivot, p.limbs[limb]);
                else if (limb >= 0)
                    m = root * About(part.pivot, p.limbs[limb]);
                else
                    m = root;
                f.parts.push_back({&part.mesh, m, tint, layer, unlit, arc, outline, outlineWidth});
            }
        } else if (model->wheelRadius > 0) {
            float spin = WheelAngle(*r, model->wheelRadius);
            for (const ModelPart& part : model->parts) {
                bool wheel = part.name.rfind("wheel", 0) == 0;
                Mat4 m =
                    wheel ? world * About(part.pivot, Quat::AngleAxis(spin, Vec3::Right())) : world;
                f.parts.push_back({&part.mesh, m, tint, layer, unlit, arc, outline, outlineWidth});
            }
        } else {
            for (const ModelPart& part : model->parts)
                f.parts.push_back(
                    {&part.mesh, world, tint, layer, unlit, arc, outline, outlineWidth});
        }
        if (r->castShadows && model->shadowRadius > 0) {
            Vec3 pos = o->Position();
            Vec3 s = o->LossyScale();
            float height = std::max(0.0f, pos.y);
            f.shadows.push_back({{pos.x, 0.015f, pos.z},
                                 model->shadowRadius * std::max(std::fabs(s.x), std::fabs(s.z)),
                                 0.38f * std::clamp(1.0f - height / 3.0f, 0.0f, 1.0f),
                                 layer});
        }
    }
    // Forget state of objects that are gone.
    std::erase_if(poses_, [](auto& kv) { return kv.second.cell.expired(); });
    std::erase_if(wheels_, [](auto& kv) { return kv.second.cell.expired(); });

    for (const SpriteRenderer* s : c.sprites) {
        FrameDraw::Sprite d;
        d.world = s->Obj()->LocalToWorld();
        d.color = s->color;
        d.shape = SpriteShapeFromName(s->sprite, s->material.shader);
        d.fill = d.shape == SpriteShape::Arc || d.shape == SpriteShape::Cone ? ArcFill(s->material)
                 : d.shape == SpriteShape::Ring ? Clamp01(s->material.GetFloat("_Fill", 1))
                                                : 1.0f;
        d.inner = d.shape == SpriteShape::Ring || d.shape == SpriteShape::Arc
                      ? Clamp01(s->material.GetFloat("_Inner", 0.72f))
                      : 0.0f;
        d.sortingOrder = s->sortingOrder;
        d.layer = s->Obj()->GetLayer();
        d.center = s->Obj()->Position();
        if (d.color.a > 0) f.sprites.push_back(d);
    }

    particles_.Update(c.emitters, dt, now);
    for (const ParticleEmitter* e : c.emitters) {
        const auto* list = particles_.ParticlesOf(e);
        if (!list) continue;
        bool glow = e->kind == "muzzle" || e->kind == "sparkle";
        int layer = e->Obj()->GetLayer();
        for (const Particle& p : *list) {
            float t = p.life > 0 ? p.age / p.life : 1;
            Color col = p.color;
            // Fade out over the last third of a life.
            col.a *= Clamp01((1 - t) * 3);
            float size = p.size * (e->kind == "muzzle" ? (1.4f - t) : 1.0f);
            f.billboards.push_back({p.position, size, p.aspect, p.angle, p.flip, col, glow, layer});
        }
    }

    f.ui = BuildUiDrawList();
    std::stable_partition(f.ui.begin(), f.ui.end(),
                          [](const UiDrawItem& i) { return !UnderOverlay(i); });
    return f;
}

}  // namespace engine
