#include "game/CameraController.h"

#include "engine/tween/Tween.h"
#include "engine/ui/UiBasics.h"
#include "framework/core/EventManager.h"
#include "game/Level.h"
#include "game/LevelGenerator.h"
#include "game/VillainController.h"

using engine::Tweens;
using engine::Vec3;

void CameraController::OnFirstRun() {
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    bus->AddListener<Events::Progression::Start>(this, [this] { OnStart(); });
    bus->AddListener<Events::Progression::Win>(this, [this] { OnWin(); });
    bus->AddListener<Events::Progression::Revive>(this, [this] { StopAllRoutines(); });
    bus->AddListener<Events::UI::WorldOccluded>(this, [this] { SetFarClip(OCCLUDED_FAR_CLIP); });
    bus->AddListener<Events::UI::WorldNoLongerOccluded>(
        this, [this] { SetFarClip(initialFarClipPlane); });
    if (auto* camera = Obj()->GetComponent<engine::Camera>()) initialFarClipPlane = camera->farClip;
    initialPosition = Obj()->LocalPosition();
    initialAngles = Obj()->LocalRotation().EulerAngles();
}

void CameraController::SetFarClip(float distance) {
    if (auto* camera = Obj()->GetComponent<engine::Camera>()) camera->farClip = distance;
}

void CameraController::OnInit() {
    followTarget = false;
    ridingWithCar = false;
    car.Reset();
    initialized = true;
    Tweens::Kill(Obj());
    StopAllRoutines();
    Obj()->SetLocalPosition(initialPosition);
    Obj()->SetLocalRotation(engine::Quat::Euler(initialAngles));
    target.Reset();
    Level* level = LevelGenerator::instance ? LevelGenerator::instance->CurrentLevel() : nullptr;
    VillainController* villain = level ? level->Villain() : nullptr;
    if (!villain) {
        // No level was built: nothing to look at until the next one.
        initialized = false;
        return;
    }
    target = villain->Obj();
    offset = target->Position() - CHASE_POSITION;
}

void CameraController::OnStart() {
    engine::SceneObject* o = Obj();
    Tweens::Kill(o);
    Tweens::To<Vec3>(
        o, [o] { return o->Position(); }, [o](const Vec3& p) { o->SetPosition(p); }, CHASE_POSITION,
        GLIDE_DURATION)
        .SetEase(engine::Ease::InOutQuad)
        .OnComplete([this] { followTarget = true; });
}

void CameraController::OnWin() {
    Tweens::To<Vec3>(
        Obj(), [this] { return offset; }, [this](const Vec3& v) { offset = v; }, WIN_OFFSET,
        CLOSE_IN_DURATION)
        .SetEase(engine::Ease::InOutQuad)
        .OnComplete([this] { RideWithCar(); });
}

void CameraController::RideWithCar() {
    initialized = false;
    Level* level = LevelGenerator::instance ? LevelGenerator::instance->CurrentLevel() : nullptr;
    car = level ? level->car.Get() : nullptr;
    if (!car) return;
    const Vec3 at = Obj()->Position(), c = car->Position();
    rideStart = c;
    rideOffset = at - c;
    // The point looked at now, so the ride starts from the close-in's own framing.
    rideLookOffset = at + Obj()->Forward() * Vec3::Distance(at, c) - c;
    ridingWithCar = true;
}

void CameraController::RideAlong() {
    const Vec3 c = car->Position();
    float k = engine::Clamp01(Vec3::Distance(c, rideStart) / CRANE_DISTANCE);
    k = k * k * (3 - 2 * k);
    Obj()->SetPosition(c + Vec3::Lerp(rideOffset, CRANE_OFFSET, k));
    Obj()->LookAt(c + Vec3::Lerp(rideLookOffset, CAR_LOOK, k));
}

void CameraController::OnAfterFrame() {
    if (ridingWithCar && car) RideAlong();
    if (!initialized || !target) return;
    const Vec3 look = target->Position() + LOOK_ABOVE;
    Obj()->LookAt(look);
    if (!followTarget) return;
    const Vec3 p = target->Position() - offset;
    Obj()->SetPosition({p.x * 0.5f, p.y, p.z});
    Obj()->LookAt(look + Vec3{p.x * 0.5f, 0, 0});
}
