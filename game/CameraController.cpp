/*
 * Keeps the camera's state in flags and offsets that bus events change, and places the camera from
 * them in OnAfterFrame. Init resets the pose and takes the villain as target, Start glides to the
 * chase position and then turns following on, and Win shrinks the follow offset before handing
 * over to the car ride. Per frame the old shake comes off, the ride or the follow places the
 * camera, and the new shake goes on. Follow and RideAlong exclude each other through the
 * initialized flag.
 */
#include "game/CameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiScreen.h"
#include "framework/core/EventManager.h"
#include "game/Level.h"
#include "game/LevelGenerator.h"
#include "game/PoliceController.h"
#include "game/Shot.h"
#include "game/VillainController.h"

using engine::Tweens;
using engine::Vec3;

void CameraController::OnFirstRun() {
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    bus->AddListener<Events::Progression::Start>(this, [this] { OnStart(); });
    bus->AddListener<Events::Progression::Win>(this, [this] { OnWin(); });
    bus->AddListener<Events::Progression::Revive>(this, [this] { StopAllRoutines(); });
    bus->AddListener<Events::Gameplay::Shot>(
        this, std::function<void(const Events::Gameplay::Shot&)>(
                  [this](const Events::Gameplay::Shot&) { Shake(); }));
    bus->AddListener<Events::UI::WorldOccluded>(this, [this] { SetFarClip(OCCLUDED_FAR_CLIP); });
    bus->AddListener<Events::UI::WorldNoLongerOccluded>(
        this, [this] { SetFarClip(initialFarClipPlane); });
    // The far clip found here is what SetFarClip puts back once the world shows again; without a
    // camera the field keeps its default of 1000.
    if (auto* camera = Obj()->GetComponent<engine::Camera>()) initialFarClipPlane = camera->farClip;
    initialPosition = Obj()->LocalPosition();
    initialAngles = Obj()->LocalRotation().EulerAngles();
}

void CameraController::SetFarClip(float distance) {
    if (auto* camera = Obj()->GetComponent<engine::Camera>()) camera->farClip = distance;
}

void CameraController::OnInit() {
    followTarget = false;
    pullBack_ = 0;
    shakeLeft_ = 0;
    shakeOffset_ = {};
    ridingWithCar = false;
    car.Reset();
    initialized = true;
    // A glide or close-in still running from the last level is bound to this object, so it has to
    // end before the pose is reset, or it would go on moving the camera.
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
    // Follow places the camera at target minus offset, so at the villain's starting place this
    // gives exactly CHASE_POSITION. From (0, 0, 2) the offset is (0, -15, 14), and (0, 0, 2) minus
    // that is (0, 15, -12).
    offset = target->Position() - CHASE_POSITION;
}

// During the glide followTarget is still false, so Follow merely turns the camera to the villain
// and leaves the position to the tween.
void CameraController::OnStart() {
    engine::SceneObject* o = Obj();
    Tweens::Kill(o);
    Tweens::To<Vec3>(
        o, [o] { return o->Position(); }, [o](const Vec3& p) { o->SetPosition(p); }, CHASE_POSITION,
        GLIDE_DURATION)
        .SetEase(engine::Ease::InOutQuad)
        .OnComplete([this] { followTarget = true; });
}

// Animates the offset instead of the position, so Follow keeps tracking the villain meanwhile.
// Since the offset is subtracted, (0, -4, 8) ends 4 above him and 8 behind on z.
void CameraController::OnWin() {
    Tweens::To<Vec3>(
        Obj(), [this] { return offset; }, [this](const Vec3& v) { offset = v; }, WIN_OFFSET,
        CLOSE_IN_DURATION)
        .SetEase(engine::Ease::InOutQuad)
        .OnComplete([this] { RideWithCar(); });
}

void CameraController::RideWithCar() {
    // Clearing this stops Follow, which would otherwise fight the ride over the position. Without
    // a car the camera then rests where it is until the next Init.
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
    // Progress depends on the distance driven, not on time, so the camera does not rise while the
    // car stands. Smoothstep eases both ends: 3 of 12 units give 0.25, which becomes about 0.16.
    // At 0 the camera is exactly where the ride began.
    float k = engine::Clamp01(Vec3::Distance(c, rideStart) / CRANE_DISTANCE);
    k = k * k * (3 - 2 * k);
    Obj()->SetPosition(c + Vec3::Lerp(rideOffset, CRANE_OFFSET, k));
    Obj()->LookAt(c + Vec3::Lerp(rideLookOffset, CAR_LOOK, k));
}

void CameraController::Shake() {
    // A shot during a shake restarts it at full length; shakes do not add up.
    shakeLeft_ = SHAKE_SECONDS;
    shakeClock_ = 0;
    if (engine::Trace::Enabled()) engine::Trace::Line("camera shake");
}

void CameraController::ApplyShake() {
    engine::SceneObject* o = Obj();
    // Cleared before the early return, so that once a shake is over the next frame has nothing to
    // take off.
    shakeOffset_ = {};
    if (shakeLeft_ <= 0) return;
    const float dt = engine::Time::UnscaledDeltaTime();
    shakeLeft_ -= dt;
    shakeClock_ += dt;
    // Fades linearly with the time left: at 0.175 of 0.35 seconds the strength is 0.175. The max
    // keeps the last step, which may overshoot zero, from flipping the sign.
    const float k = SHAKE_AMPLITUDE * std::max(0.0f, shakeLeft_) / SHAKE_SECONDS;
    // Two unrelated wobbles, so the shake does not read as a swing along one line.
    shakeOffset_ = {k * std::sin(shakeClock_ * 73.0f), k * std::sin(shakeClock_ * 59.0f + 1.3f), 0};
    o->SetPosition(o->Position() + shakeOffset_);
}

void CameraController::OnAfterFrame() {
    // Last frame's shake comes off before the camera is placed, and this frame's goes on after.
    Obj()->SetPosition(Obj()->Position() - shakeOffset_);
    if (ridingWithCar && car) RideAlong();
    Follow();
    ApplyShake();
}

void CameraController::Follow() {
    if (!initialized || !target) return;
    const Vec3 look = target->Position() + LOOK_ABOVE;
    Obj()->LookAt(look);
    if (!followTarget) return;
    const Vec3 p = target->Position() - offset;
    // The camera takes half of the sideways movement and aims beyond the villain by the same
    // amount. With offset x at 0 and him at x 2, it stands at 1 and looks at 3. NeededPullBack
    // measures from this pose, so the pull-back already in force does not feed into the next one.
    Obj()->SetPosition({p.x * 0.5f, p.y, p.z});
    Obj()->LookAt(look + Vec3{p.x * 0.5f, 0, 0});
    // Backing away keeps the villain where he was in the picture: along the view's axis.
    const float needed = NeededPullBack();
    const float dt = engine::Time::UnscaledDeltaTime();
    pullBack_ = needed > pullBack_ ? std::min(needed, pullBack_ + PULL_SPEED * dt)
                                   : std::max(needed, pullBack_ - RETURN_SPEED * dt);
    if (pullBack_ > 0) Obj()->SetPosition(Obj()->Position() - Obj()->Forward() * pullBack_);
}

// Backing away by n turns a point's depth z into z + n, and the point fits once its sideways
// distance is at most (z + n) times the tangent. So n is distance / tangent - z: 8 / 0.4 - 15 = 5.
// The largest n over the points wins, and 0 means they fit already.
float CameraController::NeededPullBack() const {
    const VillainController* v = target ? target->GetComponent<VillainController>() : nullptr;
    const engine::Camera* camera = Obj()->GetComponent<engine::Camera>();
    const float w = engine::UiScreen::Width(), h = engine::UiScreen::Height();
    if (!v || !camera || w <= 0 || h <= 0 || v->HasWon()) return 0;
    // Takes fieldOfView as the full vertical angle in degrees. FRAME_SHARE narrows the tangent,
    // which leaves a border around the fitted points.
    const float tanY = std::tan(camera->fieldOfView * 0.5f * 3.14159265f / 180.0f) * FRAME_SHARE;
    const float tanX = tanY * w / h;
    const Vec3 eye = Obj()->Position(), forward = Obj()->Forward(), right = Obj()->Right(),
               up = Obj()->Up();
    float needed = 0;
    auto fit = [&](Vec3 point) {
        const Vec3 d = point - eye;
        const float z = Vec3::Dot(d, forward);
        needed = std::max({needed, std::abs(Vec3::Dot(d, right)) / tanX - z,
                           std::abs(Vec3::Dot(d, up)) / tanY - z});
    };
    // The path ahead, round its corners.
    const Vec3 at = v->Obj()->Position();
    const auto& points = v->PathPoints();
    if (v->started && !v->isDead) {
        Vec3 from = at;
        float left = VillainController::SPEED * LOOK_AHEAD_SECONDS;
        for (size_t i = v->NextPointIndex(); i < points.size() && left > 0; ++i) {
            const float length = Vec3::Distance(from, points[i]);
            // The last stretch is cut where the look-ahead runs out: with 3 units left on a 4 unit
            // leg, the point is three quarters along. Dividing is sound here because length
            // exceeds a positive remainder.
            const Vec3 to = length > left ? Vec3::Lerp(from, points[i], left / length) : points[i];
            fit(to + LOOK_ABOVE);
            left -= length;
            from = points[i];
        }
    }
    for (const PoliceController* police : v->polices) {
        if (!police) continue;
        const Vec3 q = police->Obj()->Position();
        const bool aiming = std::any_of(v->Gauges().begin(), v->Gauges().end(),
                                        [police](const auto& g) { return g.police == police; });
        const bool soon =
            police->type != PoliceController::PoliceType::STANDING_FOLLOWER &&
            Vec3::Distance(q, at) < PoliceController::SHOOTING_RANGE + ABOUT_TO_AIM_MARGIN;
        if (aiming || soon) fit(q + LOOK_ABOVE);
    }
    // The cap wins over the fit, so a point that needs more than 30 units stays outside the framed
    // share.
    return std::min(needed, MAX_PULL_BACK);
}
