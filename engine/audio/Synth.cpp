#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace engine {

namespace {
constexpr int RATE = 44100;
constexpr double TAU = 6.283185307179586;

struct Buffer {
    std::vector<float> s;
    explicit Buffer(double seconds) : s(static_cast<size_t>(seconds * RATE), 0.0f) {}
    size_t At(double t) const { return static_cast<size_t>(std::max(0.0, t) * RATE); }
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
void AddNote(Buffer& b, double start, double length, double freq, float amp, double decay) {
    size_t from = b.At(start), to = std::min(b.s.size(), b.At(start + length));
    for (size_t i = from; i < to; ++i) {
        double t = static_cast<double>(i - from) / RATE;
        double attack = std::min(1.0, t / 0.004);
        double release = std::min(1.0, (start + length - (static_cast<double>(i) / RATE)) / 0.01);
        double env = attack * release * std::exp(-t * decay);
        double v = std::sin(TAU * freq * t) + 0.3 * std::sin(TAU * 2 * freq * t) +
                   0.12 * std::sin(TAU * 3 * freq * t);
        b.s[i] += static_cast<float>(amp * env * v / 1.42);
    }
}

void Normalize(Buffer& b, float peak) {
    float m = 0;
    for (float v : b.s) m = std::max(m, std::fabs(v));
    if (m <= 0) return;
    for (float& v : b.s) v *= peak / m;
}

ClipPtr Finish(const std::string& name, Buffer& b, float peak) {
    Normalize(b, peak);
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = RATE;
    clip->samples = std::move(b.s);
    return clip;
}

// A soft wooden tick for buttons.
ClipPtr Click() {
    Buffer b(0.06);
    Noise n;
    float lp = 0;
    for (size_t i = 0; i < b.s.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double env = std::min(1.0, t / 0.0015) * std::exp(-t * 90);
        lp += 0.35f * (n.Next() - lp);
        double body = std::sin(TAU * 1250 * t) * 0.8 + std::sin(TAU * 2600 * t) * 0.25;
        b.s[i] = static_cast<float>(env * (body + 0.35 * lp));
    }
    return Finish("click", b, 0.7f);
}

// Two bright rising notes for a gem.
ClipPtr GemPickup() {
    Buffer b(0.32);
    AddNote(b, 0.0, 0.14, 1318.5, 0.8f, 22);
    AddNote(b, 0.06, 0.26, 1975.5, 1.0f, 14);
    return Finish("gem-pickup", b, 0.75f);
}

// A short major arpeggio with a held top chord.
ClipPtr Win() {
    Buffer b(1.3);
    const double notes[] = {523.25, 659.25, 783.99};
    for (int i = 0; i < 3; ++i) AddNote(b, 0.11 * i, 0.3, notes[i], 0.8f, 7);
    for (double f : {1046.5, 783.99, 659.25, 523.25}) AddNote(b, 0.36, 0.9, f, 0.55f, 3.2);
    return Finish("win", b, 0.8f);
}

// A popper: a filtered noise burst and a scatter of tiny chimes.
ClipPtr ConfettiBurst() {
    Buffer b(0.7);
    Noise n;
    float lp = 0, hp = 0, prev = 0;
    for (size_t i = 0; i < b.s.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        float x = n.Next();
        lp += 0.25f * (x - lp);
        hp = 0.92f * (hp + lp - prev);
        prev = lp;
        double env = std::min(1.0, t / 0.003) * std::exp(-t * 16);
        b.s[i] = static_cast<float>(env * hp * 1.6);
    }
    Noise pick;
    for (int i = 0; i < 9; ++i) {
        double start = 0.04 + 0.05 * i + 0.02 * pick.Next();
        double freq = 2200 + 900 * (pick.Next() + 1);
        AddNote(b, start, 0.12, freq, 0.18f, 30);
    }
    return Finish("confetti-burst", b, 0.7f);
}

struct Entry {
    const char* name;
    ClipPtr (*make)();
};
const Entry kSounds[] = {
    {"click", Click}, {"gem-pickup", GemPickup}, {"win", Win}, {"confetti-burst", ConfettiBurst}};
}  // namespace

ClipPtr Synth::Make(const std::string& name) {
    for (auto& e : kSounds)
        if (name == e.name) return e.make();
    return nullptr;
}

bool Synth::Has(const std::string& name) {
    for (auto& e : kSounds)
        if (name == e.name) return true;
    return false;
}

}  // namespace engine
