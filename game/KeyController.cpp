/*
 * Runs a key through its life as a reusable object: OnStart shows the model and starts two endless
 * tweens on it, and Collect or OnRecycle stops them. The resting pose is stored at the first
 * start, and every later start works from that copy.
 */
#include "game/KeyController.h"

#include "engine/render/RenderComponents.h"
#include "engine/tween/Tween.h"

using engine::Ease;
using engine::LoopType;
using engine::Tweens;

void KeyController::OnFirstRun() {
    if (!moving_) OnStart();
}

void KeyController::OnStart() {
    // Stored once, since by a later start the tweens have moved the model and its current pose is
    // no longer the resting one.
    if (!initialized) {
        initialized = true;
        model = Obj()->FindOrNull("Model");
        if (model) {
            initialModelPosition = model->LocalPosition();
            initialModelAngles_ = model->LocalRotation().EulerAngles();
        }
    }
    collected = false;
    if (model) {
        engine::SceneObject* m = model.Get();
        m->SetActive(true);
        // Endless tweens left from an earlier start would fight the new ones over the same
        // transform.
        Tweens::Kill(m);
        // A resting height of 1 makes the key swing between 0.75 and 1.25.
        const float half = Y_MOVEMENT * 0.5f;
        engine::Vec3 p = initialModelPosition;
        p.y -= half;
        m->SetLocalPosition(p);
        Tweens::To<float>(
            m, [m] { return m->LocalPosition().y; },
            [m](const float& y) {
                engine::Vec3 lp = m->LocalPosition();
                lp.y = y;
                m->SetLocalPosition(lp);
            },
            initialModelPosition.y + half, MOVE_DURATION)
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo);
        const engine::Vec3 a = initialModelAngles_;
        // A resting z angle of 0 makes it rock between -15 and 15 degrees.
        const float startZ = a.z - ANGLE_CHANGE * 0.5f;
        m->SetLocalRotation(engine::Quat::Euler(a.x, a.y, startZ));
        Tweens::FromTo<float>(
            m, [m, a](const float& z) { m->SetLocalRotation(engine::Quat::Euler(a.x, a.y, z)); },
            startZ, startZ + ANGLE_CHANGE, ROTATE_DURATION)
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo);
    }
    moving_ = true;
    ReusableObject::OnStart();
}

void KeyController::OnRecycle() {
    if (model) Tweens::Kill(model.Get());
    moving_ = false;
    ReusableObject::OnRecycle();
}

bool KeyController::Collect() {
    if (collected) return false;
    collected = true;
    if (model) {
        Tweens::Kill(model.Get());
        model->SetActive(false);
    }
    if (auto* fx = Obj()->GetComponentInChildren<engine::ParticleEmitter>(true)) {
        fx->Obj()->SetActive(true);
        fx->Play();
    }
    return true;
}
