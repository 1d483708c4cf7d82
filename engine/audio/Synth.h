#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"

namespace engine {

// Short sound effects made from oscillators and envelopes (engine/audio/SynthKit.h) at first
// use, by recipes registered by name: the engine brings "click", a game registers its own.
// Each call gives the same samples.
class Synth {
public:
    using Recipe = ClipPtr (*)();
    // A later recipe of the same name replaces the earlier one.
    static void Register(const std::string& name, Recipe recipe);
    // Null for a name no recipe has.
    static ClipPtr Make(const std::string& name);
    static bool Has(const std::string& name);
    // Every name a recipe has, in order.
    static std::vector<std::string> Names();
};

}  // namespace engine
