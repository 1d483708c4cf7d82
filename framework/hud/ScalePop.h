#pragma once

#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"

// A scale that jumps and shrinks back linearly on unscaled time, advanced by its owner each
// frame. Pops come with every gem and every score change during play, so they are run here
// instead of as tweens, which allocate.
class ScalePop {
public:
    void Start(engine::SceneObject* target, engine::Vec3 from, engine::Vec3 to, float duration) {
        Complete();
        target_ = engine::Ref<engine::SceneObject>(target);
        from_ = from;
        to_ = to;
        duration_ = duration;
        elapsed_ = 0;
        running_ = true;
        if (target) target->SetLocalScale(from);
    }
    void Advance(float dt) {
        if (!running_) return;
        elapsed_ += dt;
        if (elapsed_ >= duration_) {
            Complete();
            return;
        }
        const float t = elapsed_ / duration_;
        if (auto* o = target_.Get()) o->SetLocalScale(from_ + (to_ - from_) * t);
    }
    // Jumps to the end.
    void Complete() {
        if (!running_) return;
        running_ = false;
        if (auto* o = target_.Get()) o->SetLocalScale(to_);
    }
    void Kill() { running_ = false; }
    bool IsActive() const { return running_; }

private:
    engine::Ref<engine::SceneObject> target_;
    engine::Vec3 from_, to_;
    float duration_ = 0, elapsed_ = 0;
    bool running_ = false;
};
