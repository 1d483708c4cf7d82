#pragma once

#include "engine/core/SceneObject.h"
#include "engine/render/RenderComponents.h"
#include "engine/tween/Tween.h"

// Tweens of the villain's and the car's world placement, bound to the object so they die
// with it.
namespace VillainMotion {
inline engine::Tween MoveTo(engine::SceneObject* o, engine::Vec3 to, float duration) {
    return engine::Tweens::To<engine::Vec3>(
        o, [o] { return o->Position(); }, [o](const engine::Vec3& p) { o->SetPosition(p); }, to,
        duration);
}
inline engine::Tween TurnTo(engine::SceneObject* o, engine::Quat to, float duration) {
    return engine::Tweens::To<engine::Quat>(
        o, [o] { return o->Rotation(); }, [o](const engine::Quat& q) { o->SetRotation(q); }, to,
        duration);
}
// Fades a sprite to transparent.
inline engine::Tween FadeSprite(engine::SpriteRenderer* s, float duration) {
    engine::Color end = s->color;
    end.a = 0;
    return engine::Tweens::To<engine::Color>(
        s->Obj(), [s] { return s->color; },
        [s](const engine::Color& c) {
            s->color = c;
            s->material.color = c;
        },
        end, duration);
}
}  // namespace VillainMotion
