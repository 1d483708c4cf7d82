/*
 * Runs one officer: he turns to the villain each frame, and his type decides whether he also stays
 * put, patrols or follows. Read fills the fields that OnFirstRun and OnFrame depend on, so it has
 * to run first. IsInRange and CanAttack only answer questions and Attack only plays the act; the
 * caller decides when to attack.
 */
#include "game/PoliceController.h"

#include "engine/content/Content.h"
#include "framework/core/App.h"
#include "game/Gun.h"
#include "game/VillainController.h"

using engine::Vec3;

void PoliceController::Read(engine::FieldReader& r) {
    // "type" names the component in content, so the kind has its own key.
    r.OptionalEnum("policeType", type,
                   {{"SITTING_FIXED", PoliceType::SITTING_FIXED},
                    {"STANDING_FOLLOWER", PoliceType::STANDING_FOLLOWER},
                    {"WALKING", PoliceType::WALKING}});
    r.Optional("localTarget", localTarget);
    r.Optional("IsGoingLeftOnStart", IsGoingLeftOnStart);
}

void PoliceController::OnFirstRun() {
    animator = Obj()->GetComponentInChildren<engine::Animator>(true);
    range = Obj()->FindOrNull("Range");
    if (type == PoliceType::WALKING) StartPatrol();
}

// Walks between the start position and start + localTarget for ever, so localTarget is an offset,
// not a place. An offset of length 4 at SPEED 2 takes 2 seconds each way, 4 for a round.
void PoliceController::StartPatrol() {
    if (animator) animator->SetBool("isGoingLeft", IsGoingLeftOnStart);
    engine::SceneObject* o = Obj();
    const Vec3 start = o->LocalPosition();
    const Vec3 end = start + localTarget;
    const float duration = localTarget.Length() / SPEED;
    auto move = [o](Vec3 to, float d) {
        return engine::Tweens::To<Vec3>(
                   o, [o] { return o->LocalPosition(); },
                   [o](const Vec3& p) { o->SetLocalPosition(p); }, to, d)
            .SetEase(engine::Ease::Linear);
    };
    // The callbacks hold a Ref and test it, as the animator may be gone when a leg ends.
    engine::Ref<engine::Animator> anim = animator;
    const bool left = IsGoingLeftOnStart;
    patrol = engine::Sequence::Create(o)
                 .Append(move(end, duration))
                 .AppendCallback([anim, left] {
                     // Turns the walk animation round for the way back; the second callback
                     // restores it before the next loop.
                     if (anim) anim->SetBool("isGoingLeft", !left);
                 })
                 .Append(move(start, duration))
                 .AppendCallback([anim, left] {
                     // Each loop ends where it began, in place and in direction, so Restart causes
                     // no jump.
                     if (anim) anim->SetBool("isGoingLeft", left);
                 })
                 .SetLoops(-1, engine::LoopType::Restart);
}

void PoliceController::OnFrame() {
    if (range) range->SetRotation(engine::Quat::Identity());
    VillainController* villain = VillainController::Current();
    if (!villain) return;
    const Vec3 target = villain->Obj()->Position();
    Obj()->LookAt(target);
    // Only followers move from here on; a patrol is driven by its tween, and moving it here too
    // would fight over the position.
    if (type != PoliceType::STANDING_FOLLOWER) return;
    // Used as a switch: 0 stops both the walk animation and the step, 1 lets them through.
    const float a = IsInRange(target) ? 1.0f : 0.0f;
    if (animator) animator->SetBool("isWalking", a * movementCoefficient > 0);
    const Vec3 direction = (target - Obj()->Position()).Normalized();
    // Scaled by frame time, so the pace is 2 units a second at coefficient 1, whatever the frame
    // rate.
    Obj()->SetPosition(Obj()->Position() +
                       direction * (a * movementCoefficient * MOVEMENT * GameTime::DeltaTime()));
}

bool PoliceController::IsInRange(Vec3 other) const {
    const float d = Vec3::Distance(Obj()->Position(), other);
    // For a follower this is the band in which he walks, open at both ends. At exactly 2.5 he
    // stops, and CanAttack, which includes 2.5, takes over; at 10 or more he stays where he is.
    if (type == PoliceType::STANDING_FOLLOWER)
        return d > FOLLOW_MIN_DISTANCE && d < FOLLOW_MAX_DISTANCE;
    return d < SHOOTING_RANGE;
}

bool PoliceController::CanAttack(Vec3 other) const {
    return Vec3::Distance(Obj()->Position(), other) <= STRIKE_DISTANCE;
}

void PoliceController::Attack() {
    // A follower strikes by animation alone and records it in hasStruck; other types also fire the
    // gun found among their children, if there is one.
    if (type == PoliceType::STANDING_FOLLOWER) {
        hasStruck = true;
        if (animator) {
            animator->SetBool("isWalking", false);
            animator->SetTrigger("fire");
        }
        return;
    }
    if (animator) animator->SetTrigger("fire");
    if (auto* gun = Obj()->GetComponentInChildren<Gun>(true)) gun->Fire();
}
