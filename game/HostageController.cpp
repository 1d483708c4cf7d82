/*
 * Moves the hostage between two states: held at a remembered local pose under the villain, or
 * running free on a tween sequence in world space. Both Run and Hold call Find first, so either
 * works before OnFirstRun.
 */
#include "game/HostageController.h"

#include "engine/tween/Tween.h"

using engine::SceneObject;
using engine::Tweens;
using engine::Vec3;

void HostageController::Find() {
    if (found_) return;
    // The held pose is taken once, before Run can move the hostage, because Hold restores it
    // later.
    found_ = true;
    animator = Obj()->GetComponentInChildren<engine::Animator>(true);
    heldLocalPosition_ = Obj()->LocalPosition();
    heldLocalRotation_ = Obj()->LocalRotation();
}

void HostageController::Run() {
    Find();
    if (animator) animator->SetTrigger("release");
    SceneObject* o = Obj();
    Tweens::Kill(o);
    Vec3 end = o->Position() + o->Forward() * RUN_DISTANCE;
    // From (2, 1.2, 5) facing +z, the run ends at (2, 0, 15).
    end.y = 0;
    engine::Ref<engine::Animator> anim = animator;
    // World placement: the villain re-parents the hostage right after this call.
    engine::Sequence::Create(o)
        .Append(Tweens::To<float>(
            o, [o] { return o->Position().y; },
            [o](const float& y) {
                Vec3 p = o->Position();
                p.y = y;
                o->SetPosition(p);
            },
            0.0f, DROP_DURATION))
        .Append(Tweens::To<Vec3>(
                    o, [o] { return o->Position(); }, [o](const Vec3& p) { o->SetPosition(p); },
                    end, RUN_DURATION)
                    .SetEase(engine::Ease::Linear))
        .AppendCallback([anim] {
            if (anim) anim->SetTrigger("idle");
        });
}

void HostageController::Hold(SceneObject* villain) {
    Find();
    // A run still in progress would go on writing world positions over the held pose.
    Tweens::Kill(Obj());
    Obj()->SetParent(villain, false);
    Obj()->SetLocalPosition(heldLocalPosition_);
    Obj()->SetLocalRotation(heldLocalRotation_);
    if (animator) animator->SetTrigger("start");
}
