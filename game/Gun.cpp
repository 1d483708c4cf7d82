/*
 * Turns one shot into sound, particles and short-lived shapes, then raises the Shot event with
 * both end points. The flash, tracer and impact all come from Spark, whose shapes shrink by tween
 * and destroy themselves, so Gun keeps no reference to them.
 */
#include "game/Gun.h"

#include "engine/log/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/tween/Tween.h"
#include "framework/core/EventManager.h"
#include "game/GameSounds.h"
#include "game/Shot.h"
#include "game/VillainController.h"

using engine::SceneObject;
using engine::Vec3;

namespace {
const engine::Color FLASH_COLOR{1, 0.9f, 0.55f, 1};
const engine::Color TRACER_COLOR{1, 0.97f, 0.75f, 1};
const engine::Color IMPACT_COLOR{1, 0.35f, 0.2f, 1};

// A bright unlit shape that shrinks to nothing along the axes in `shrink` and then goes.
SceneObject* Spark(const char* name, SceneObject* parent, const char* mesh, engine::Color color,
                   Vec3 scale, Vec3 shrink, float seconds) {
    SceneObject* o = SceneObject::Create(name, parent);
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->SetMesh(mesh);
    r->EditMaterial().shader = "unlit";
    r->SetColor(color);
    r->castShadows = false;
    o->SetLocalScale(scale);
    // A shrink of 1 takes an axis to zero and 0 leaves it alone: a tracer scaled (0.07, 0.07, 5)
    // with shrink (1, 1, 0) ends at (0, 0, 5), thinning out at full length.
    const Vec3 end{scale.x * (1 - shrink.x), scale.y * (1 - shrink.y), scale.z * (1 - shrink.z)};
    engine::Tweens::To<Vec3>(
        o, [o] { return o->LocalScale(); }, [o](const Vec3& s) { o->SetLocalScale(s); }, end,
        seconds)
        .OnComplete([o] { o->Destroy(); });
    return o;
}
}  // namespace

void Gun::Fire() {
    GameSounds::Play("gunshot");
    if (auto* muzzle = Obj()->GetComponentInChildren<engine::ParticleEmitter>(true))
        muzzle->Emit(SHOT_PARTICLES);
    const Vec3 from = Obj()->Position();
    Flash(from);
    VillainController* villain = VillainController::Current();
    // With no villain there is nothing to hit: the sound, sparks and flash still show, but no Shot
    // event is raised.
    if (!villain) return;
    const Vec3 to = villain->Obj()->Position() + AIM_HEIGHT;
    Tracer(from, to);
    if (engine::Trace::Enabled()) engine::Trace::Line("shot " + Obj()->GetPath());
    EventManager::instance->Call(Events::Gameplay::Shot(from, to));
}

void Gun::Flash(Vec3 at) {
    SceneObject* o = Spark("MuzzleFlash", Obj(), "sphere", FLASH_COLOR, Vec3::One() * FLASH_SIZE,
                           Vec3::One(), FLASH_SECONDS);
    o->SetPosition(at);
}

void Gun::Tracer(Vec3 from, Vec3 to) {
    // Beside the officer rather than under his gun, so it stays while he turns.
    SceneObject* parent = Obj()->GetParent();
    const float length = Vec3::Distance(from, to);
    // Two equal points give LookAt no direction, so neither tracer nor impact is drawn; Fire still
    // raises its event.
    if (length <= 0) return;
    SceneObject* o = Spark("Tracer", parent ? parent->GetParent() : nullptr, "cube", TRACER_COLOR,
                           {TRACER_WIDTH, TRACER_WIDTH, length}, {1, 1, 0}, TRACER_SECONDS);
    // The shape is centred between the two points, and its length lies on z, the axis that LookAt
    // turns to the target.
    o->SetPosition((from + to) * 0.5f);
    o->LookAt(to);
    SceneObject* impact = Spark("Impact", o->GetParent(), "sphere", IMPACT_COLOR,
                                Vec3::One() * IMPACT_SIZE, Vec3::One(), IMPACT_SECONDS);
    impact->SetPosition(to);
}
