#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "framework/core/ReusableObject.h"

// A key placed in a level: it bobs and rocks; the villain picks it up when he passes it.
class KeyController : public ReusableObject {
public:
    static constexpr float Y_MOVEMENT = 0.5f;
    static constexpr float MOVE_DURATION = 2.0f;
    static constexpr float ANGLE_CHANGE = 30.0f;
    static constexpr float ROTATE_DURATION = 1.1560694f;

    // A key built straight from a level template was never handed out by a pool; it
    // starts its motion by itself.
    void OnFirstRun() override;
    void OnStart() override;
    void OnRecycle() override;
    bool Collect();

    bool initialized = false;
    bool collected = false;
    engine::Ref<engine::SceneObject> model;
    engine::Vec3 initialModelPosition;

private:
    bool moving_ = false;
    engine::Vec3 initialModelAngles_;
};
