#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

// Shows an officer's shot: the gunshot, sparks and a flash at the muzzle, and a tracer to
// the villain; the camera and the villain react to the Shot event it raises.
class Gun : public engine::Component {
public:
    static constexpr int SHOT_PARTICLES = 10;
    static constexpr float FLASH_SIZE = 0.55f;
    static constexpr float FLASH_SECONDS = 0.12f;
    static constexpr float TRACER_WIDTH = 0.07f;
    static constexpr float TRACER_SECONDS = 0.18f;
    static constexpr float IMPACT_SIZE = 0.45f;
    static constexpr float IMPACT_SECONDS = 0.25f;
    // Where on the villain the shot lands, above his feet.
    static constexpr engine::Vec3 AIM_HEIGHT{0, 1.1f, 0};
    void Fire();

private:
    void Flash(engine::Vec3 at);
    void Tracer(engine::Vec3 from, engine::Vec3 to);
};
