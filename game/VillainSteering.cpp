/*
 * Turns a finger's drag into the direction the villain faces. HandleTouches follows one finger and
 * remembers where its drag began, UpdateSteering swings the unit vector pointerMovement toward the
 * drag, and Turn eases his yaw toward that vector. Only his rotation changes here; the walk sets
 * his position.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "game/GameScreen.h"
#include "game/PoliceController.h"
#include "game/UiManager.h"
#include "game/VillainController.h"

// The villain's steering: the followed touch, the direction it asks for, and the turn.

using engine::Quat;
using engine::Vec2;
using engine::Vec3;

namespace {
// Half of the square root of two: times width plus height it gives the exact diagonal of a square
// screen and a near one otherwise, 2121 against 2203 for 1080 by 1920.
constexpr float SCREEN_DIAGONAL_FACTOR = 1.4142135f * 0.5f;

bool IsDown(engine::TouchPhase p) {
    return p == engine::TouchPhase::Began || p == engine::TouchPhase::Moved ||
           p == engine::TouchPhase::Stationary;
}

// A negative id stands for no finger. A touch in any other phase counts as lifted and gives null
// too.
const engine::Touch* FindDownTouch(int32_t fingerId) {
    if (fingerId < 0) return nullptr;
    for (const auto& t : engine::Input::Touches())
        if (t.fingerId == fingerId && IsDown(t.phase)) return &t;
    return nullptr;
}
}  // namespace

// Result lies above -180 and up to 180. From 350 to 10 the difference is -340, which becomes 20;
// an exact half turn comes out as 180 either way.
float VillainController::CalculateShortestRotation(float from, float to) {
    if (from < 0) from += 360;
    if (to < 0) to += 360;
    if (from == to || (from == 0 && to == 360) || (from == 360 && to == 0)) return 0;
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

// Goes a share of the shorter way. From 350, read as -10, to 20 with a coefficient of 0.5 gives 5.
// One correction by 360 suffices only while the target lies within -180 to 180, as TargetYaw's
// does.
Vec3 VillainController::CalculateCurrentRotation(float currentAngle, float targetAngle,
                                                 float angleCoefficient) {
    if (currentAngle > 180) currentAngle -= 360;
    float diff = targetAngle - currentAngle;
    if (diff > 180)
        diff -= 360;
    else if (diff < -180)
        diff += 360;
    return {0, currentAngle + diff * angleCoefficient, 0};
}

// Compares directions only, not positions: opposite forwards give an angle of 0.
bool VillainController::IsFacingPolice(Vec3 villainForward, Vec3 policeForward) {
    return Vec3::Angle(-villainForward, policeForward) < FACING_LIMIT_DEGREES;
}

float VillainController::TargetYaw(Vec2 m) {
    // Signed angle from the steering direction to screen up, counter-clockwise positive.
    return std::atan2(m.x, m.y) * engine::RAD2DEG;
}

bool VillainController::IsFacing(const PoliceController& police) const {
    return IsFacingPolice(Obj()->Forward(), police.Obj()->Forward());
}

void VillainController::HandleTouches() {
    const engine::Touch* followed = FindDownTouch(pointerId);
    if (mouseDown && !followed) {
        // pointerMovement is left alone, so he keeps his last direction after the finger lifts.
        mouseDown = false;
        pointerId = -1;
    }
    if (pointerId == -1) {
        for (const auto& t : engine::Input::Touches())
            if (IsDown(t.phase)) {
                pointerId = t.fingerId;
                break;
            }
        followed = FindDownTouch(pointerId);
    }
    if (!mouseDown && followed && !UiManager::IsPointerOverSceneObject()) {
        // The first frame only sets the origin; steering starts with a later one.
        pointerStartPosition = followed->position;
        mouseDown = true;
    } else if (followed && mouseDown &&
               (followed->position - pointerStartPosition).Length() >= 1.0f) {
        UpdateSteering(followed->position);
    }
}

void VillainController::UpdateSteering(Vec2 position) {
    const Vec2 d = position - pointerStartPosition;
    const float dragAngle = std::atan2(d.y, d.x) * engine::RAD2DEG;
    // Before any steering there is no direction to swing from, so the drag's own is taken at once.
    const float baseAngle =
        pointerMovement.Length() < 0.1f
            ? dragAngle
            : std::atan2(pointerMovement.y, pointerMovement.x) * engine::RAD2DEG;
    const Vec2 screen = GameScreenSize();
    // Longer drags turn faster, and even the shortest covers a tenth of the gap per call. A drag
    // of 424 on a 1080 by 1920 screen gives 0.2, so from 0 toward 90 degrees it moves 18.
    const float fraction =
        std::clamp(d.Length() / ((screen.x + screen.y) * SCREEN_DIAGONAL_FACTOR), 0.1f, 1.0f);
    const float angle =
        (baseAngle + fraction * CalculateShortestRotation(baseAngle, dragAngle)) * engine::DEG2RAD;
    Vec2 m{std::cos(angle), std::sin(angle)};
    pointerMovement = m / m.Length();
    if (engine::Trace::Enabled()) {
        char line[48];
        std::snprintf(line, sizeof line, "steer %.2f",
                      std::atan2(pointerMovement.y, pointerMovement.x) * engine::RAD2DEG);
        engine::Trace::Line(line);
    }
}

void VillainController::Turn() {
    const Vec3 f = Obj()->Forward();
    // Yaw is measured from +z toward +x, matching TargetYaw, so screen up is world +z and screen
    // right is +x.
    const float current = std::atan2(f.x, f.z) * engine::RAD2DEG;
    const Vec3 e = CalculateCurrentRotation(current, TargetYaw(pointerMovement), ANGLE_COEFFICIENT);
    Obj()->SetRotation(Quat::Euler(e));
}
