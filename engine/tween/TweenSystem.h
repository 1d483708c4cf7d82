#pragma once

#include "engine/core/World.h"

namespace engine {

// Drives TweenManager from the frame loop, after routines, with the frame's scaled and
// unscaled deltas.
class TweenSystem : public FrameSystem {
public:
    // Adds the one system to the world's AfterRoutines phase (once).
    static void Install();
    void RunPhase(Phase phase) override;
};

}  // namespace engine
