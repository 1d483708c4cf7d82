#pragma once

#include "engine/core/Component.h"

// Shows an officer's shot.
class Gun : public engine::Component {
public:
    static constexpr int SHOT_PARTICLES = 10;
    void Fire();
};
