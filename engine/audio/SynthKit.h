#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"

// What sound recipes are made of (see Synth): a sample buffer, deterministic noise, notes,
// thuds, and the clip they end in.
namespace engine::synth {

constexpr int RATE = 44100;
constexpr double TAU = 6.283185307179586;

struct Buffer {
    std::vector<float> s;
    explicit Buffer(double seconds) : s(static_cast<size_t>(seconds * RATE), 0.0f) {}
    size_t At(double t) const;
};

// Deterministic noise, so every start-up makes the same sounds.
struct Noise {
    uint32_t state = 0x2545F491u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// A bell-like note: a sine with a soft octave partial, quick attack, exponential decay.
void AddNote(Buffer& b, double start, double length, double freq, float amp, double decay);
// Low-passed noise with an exponential decay, the body of thuds and shots.
void AddThud(Buffer& b, double start, double length, float amp, double decay, float smooth,
             double toneHz, uint32_t seed);
// Scales the buffer to the peak and makes it a clip of that name.
ClipPtr Finish(const std::string& name, Buffer& b, float peak);

}  // namespace engine::synth
