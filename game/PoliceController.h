#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/RenderComponents.h"
#include "engine/tween/Tween.h"

// A police officer. Every kind always looks at the villain; sitting and walking officers
// shoot when the villain stays exposed in their range, following officers walk up to him
// and strike at close quarters.
class PoliceController : public engine::Component {
public:
    enum class PoliceType : int32_t { SITTING_FIXED = 0, STANDING_FOLLOWER = 1, WALKING = 2 };

    static constexpr float MOVEMENT = 2.0f;
    static constexpr float SPEED = 2.0f;
    static constexpr float SHOOTING_RANGE = 7.75f;
    static constexpr float FOLLOW_MIN_DISTANCE = 2.5f;
    static constexpr float FOLLOW_MAX_DISTANCE = 10.0f;
    static constexpr float STRIKE_DISTANCE = 2.5f;

    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void OnFrame() override;

    bool IsInRange(engine::Vec3 other) const;
    // Following officers only.
    bool CanAttack(engine::Vec3 other) const;
    void Attack();

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::SceneObject> range;
    PoliceType type = PoliceType::SITTING_FIXED;
    float movementCoefficient = 1.0f;
    engine::Vec3 localTarget;
    bool IsGoingLeftOnStart = false;
    // A following officer who has struck once does not strike again in this level.
    bool hasStruck = false;
    engine::Sequence patrol;

private:
    void StartPatrol();
};
