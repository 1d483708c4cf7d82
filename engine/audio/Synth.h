#pragma once

#include <string>

#include "engine/audio/AudioEngine.h"

namespace engine {

// The game's short sound effects, made from oscillators and envelopes at start-up. Each
// call gives the same samples.
class Synth {
public:
    // "click", "gem-pickup", "win", "confetti-burst", "footstep", "gunshot", "danger-warning",
    // "fail", "close-call", "officer-faced", "door-slam", "car-engine", "music"; null for any
    // other name.
    static ClipPtr Make(const std::string& name);
    static bool Has(const std::string& name);
};

}  // namespace engine
