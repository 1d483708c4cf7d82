/*
 * Holds the current level's buildings as boxes along the world axes, gathered anew at Init,
 * together with their renderers and original colours. After each frame it tests the lines from the
 * camera to the watched points against these boxes and moves the opacity of each building towards
 * faded or whole. Hidden answers for a single point from the same boxes and opacities, so a
 * building that has faded far enough no longer hides anything.
 */
#include "game/CameraSight.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiScreen.h"
#include "framework/core/EventManager.h"
#include "game/GameManager.h"
#include "game/Level.h"
#include "game/LevelGenerator.h"
#include "game/PoliceController.h"
#include "game/VillainController.h"

using engine::SceneObject;
using engine::Vec3;

namespace {
CameraSight* mainSight = nullptr;

void Grow(CameraSight::Box& box, Vec3 p) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
}
}  // namespace

CameraSight* CameraSight::Main() {
    // An instance marked as destroyed is not handed out, even while the pointer still names it.
    return mainSight && !mainSight->IsDestroyed() ? mainSight : nullptr;
}

void CameraSight::OnFirstRun() {
    mainSight = this;
    watched_.reserve(WATCHED_ROOM);
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] { Collect(); });
    Collect();
}

void CameraSight::OnDestroyed() {
    // A newer instance may have taken the place already, and its registration must survive this
    // one's end.
    if (mainSight == this) mainSight = nullptr;
}

void CameraSight::Collect() {
    // Cleared first, so without a level or a buildings folder the list stays empty and nothing is
    // faded.
    buildings_.clear();
    Level* level = LevelGenerator::instance ? LevelGenerator::instance->CurrentLevel() : nullptr;
    SceneObject* folder = level ? level->Obj()->FindOrNull(BUILDINGS_PATH) : nullptr;
    if (!folder) return;
    for (size_t i = 0; i < folder->ChildCount(); ++i) {
        Building b;
        b.obj = folder->GetChild(i);
        bool any = false;
        // Starts inside out, so the first corner passed to Grow sets both ends.
        b.box = {{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
        for (engine::MeshRenderer* r : b.obj->GetComponentsInChildren<engine::MeshRenderer>()) {
            // Every part is a unit primitive placed by its object: its corners bound it.
            const engine::Mat4 m = r->Obj()->LocalToWorld();
            // The three bits of c pick the sign on x, y and z: 5 gives (0.5, -0.5, 0.5). A turned
            // part gets a box larger than itself, since the box keeps to the world axes.
            for (int c = 0; c < 8; ++c)
                Grow(b.box, m.MultiplyPoint({c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f,
                                             c & 4 ? 0.5f : -0.5f}));
            // Parts and colours share an index, which SetOpacity relies on.
            b.parts.push_back(r);
            b.colors.push_back(r->GetMaterial().color);
            any = true;
        }
        // A child without renderers is dropped, because its box is still inside out.
        if (any) buildings_.push_back(std::move(b));
    }
    inTheWay_.assign(buildings_.size(), false);
}

// Adds two points per figure, the villain's first. An empty result makes OnAfterFrame bring the
// buildings back to full opacity.
void CameraSight::Watched(std::vector<Vec3>& out) {
    out.clear();
    const VillainController* v = VillainController::Current();
    const bool playing =
        GameManager::instance && GameManager::instance->state == GameManager::State::PLAYING;
    if (!v || !playing || !v->started || v->HasWon()) return;
    auto add = [&out](Vec3 p) {
        out.push_back(p + Vec3{0, LOW_POINT, 0});
        out.push_back(p + Vec3{0, HIGH_POINT, 0});
    };
    add(v->Obj()->Position());
    for (const auto& g : v->Gauges())
        if (g.police) add(g.police->Obj()->Position());
}

bool CameraSight::SegmentHitsBox(Vec3 a, Vec3 b, const Box& box) {
    // Slabs: the part of the segment inside each pair of planes, intersected.
    float t0 = 0, t1 = 1;
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z},
                hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int i = 0; i < 3; ++i) {
        const float d = to[i] - from[i];
        // Parallel to these planes, the segment lies between them for its whole length or misses
        // the box, and dividing by d would be useless.
        if (std::abs(d) < 1e-7f) {
            if (from[i] < lo[i] || from[i] > hi[i]) return false;
            continue;
        }
        // Fractions of the way from a to b at which the planes are crossed. From x 0 to 10, a box
        // from 4 to 6 gives 0.4 and 0.6; if y then allows only 0.7 to 0.9, the ranges do not meet
        // and the box is missed. Touching counts as a hit, and so does an end inside the box.
        float ta = (lo[i] - from[i]) / d, tb = (hi[i] - from[i]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

bool CameraSight::Hidden(Vec3 point) const {
    const engine::Camera* camera = Obj()->GetComponent<engine::Camera>();
    const float w = engine::UiScreen::Width(), h = engine::UiScreen::Height();
    if (!camera || w <= 0 || h <= 0) return true;
    const engine::Mat4 vp = engine::CameraViewProjection(*camera, w / h);
    const float cw = vp(3, 0) * point.x + vp(3, 1) * point.y + vp(3, 2) * point.z + vp(3, 3);
    // A point behind the camera or level with it has no usable projection: dividing by this value
    // could put it inside the picture, so it is ruled out first.
    if (cw <= 1e-4f) return true;
    const Vec3 ndc = vp.MultiplyPoint(point);
    if (std::abs(ndc.x) > 1 || std::abs(ndc.y) > 1) return true;
    const Vec3 eye = Obj()->Position();
    // Asked every frame by the built-in player: a box wholly beyond the segment's own box on
    // an axis cannot be cut, which most are. The margin is far above the slab test's rounding,
    // so what is skipped is what the test would refuse.
    const Vec3 lo{std::min(eye.x, point.x), std::min(eye.y, point.y), std::min(eye.z, point.z)};
    const Vec3 hi{std::max(eye.x, point.x), std::max(eye.y, point.y), std::max(eye.z, point.z)};
    const float reach = std::max({std::abs(lo.x), std::abs(lo.y), std::abs(lo.z), std::abs(hi.x),
                                  std::abs(hi.y), std::abs(hi.z)});
    // Float rounding grows with the size of the coordinates, so the margin does too: 0.011 at a
    // reach of 100.
    const float margin = 0.01f + 1e-5f * reach;
    for (const Building& b : buildings_) {
        if (b.opacity < HIDING_OPACITY) continue;
        const Box& box = b.box;
        if (box.max.x < lo.x - margin || box.min.x > hi.x + margin || box.max.y < lo.y - margin ||
            box.min.y > hi.y + margin || box.max.z < lo.z - margin || box.min.z > hi.z + margin)
            continue;
        if (SegmentHitsBox(eye, point, box)) return true;
    }
    return false;
}

void CameraSight::SetOpacity(Building& b, float opacity) {
    // Exact comparison works because the fade is clamped to its target, so buildings at rest cost
    // no renderer writes.
    if (opacity == b.opacity) return;
    b.opacity = opacity;
    for (size_t i = 0; i < b.parts.size(); ++i)
        if (b.parts[i]) {
            engine::Color c = b.colors[i];
            // Scales the colour stored by Collect, not the current one, so repeated fades do not
            // compound: an alpha of 0.8 at opacity 0.2 becomes 0.16 and returns to 0.8.
            c.a *= opacity;
            b.parts[i]->SetColor(c);
        }
}

void CameraSight::OnAfterFrame() {
    if (buildings_.empty()) return;
    Watched(watched_);
    const Vec3 eye = Obj()->Position();
    // Real time: a building gets out of the way as fast when the game runs slowed.
    const float step = engine::Time::UnscaledDeltaTime() * (1 - FADED_OPACITY) / FADE_SECONDS;
    for (size_t i = 0; i < buildings_.size(); ++i) {
        Building& b = buildings_[i];
        bool inTheWay = false;
        for (const Vec3& p : watched_)
            if (SegmentHitsBox(eye, p, b.box)) {
                inTheWay = true;
                break;
            }
        if (inTheWay != inTheWay_[i]) {
            inTheWay_[i] = inTheWay;
            if (engine::Trace::Enabled())
                engine::Trace::Line(std::string(inTheWay ? "scenery fades " : "scenery returns ") +
                                    b.obj->GetPath());
        }
        const float target = inTheWay ? FADED_OPACITY : 1.0f;
        // At 0.02 seconds a frame the step is about 0.133, so a full fade takes six frames. A
        // building that changes direction midway carries on from its present opacity without a
        // jump.
        const float next = b.opacity < target ? std::min(target, b.opacity + step)
                                              : std::max(target, b.opacity - step);
        SetOpacity(b, next);
    }
}
