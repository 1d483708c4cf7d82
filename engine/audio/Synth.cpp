/*
 * Makes sound effects as sample buffers. A recipe adds notes, thuds or its own waveform to a
 * buffer and ends with Finish, which scales it and turns it into a clip. Recipes sit in a locked
 * table by name; Make runs one afresh on each call, and the caching is done by AudioClips.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "engine/audio/SynthKit.h"

namespace engine {

namespace synth {

// Negative times map to 0, but the result may lie past the end, so callers limit it to the
// buffer's size.
size_t Buffer::At(double t) const {
    return static_cast<size_t>(std::max(0.0, t) * RATE);
}

void AddNote(Buffer& b, double start, double length, double freq, float amp, double decay) {
    // A note running past the buffer is cut there, and one starting past it adds nothing.
    size_t from = b.At(start), to = std::min(b.s.size(), b.At(start + length));
    for (size_t i = from; i < to; ++i) {
        double t = static_cast<double>(i - from) / RATE;
        double attack = std::min(1.0, t / 0.004);
        // Fades over the last 10 ms of the asked length to avoid a click: 5 ms before the end the
        // factor is 0.5.
        double release = std::min(1.0, (start + length - (static_cast<double>(i) / RATE)) / 0.01);
        double env = attack * release * std::exp(-t * decay);
        double v = std::sin(TAU * freq * t) + 0.3 * std::sin(TAU * 2 * freq * t) +
                   0.12 * std::sin(TAU * 3 * freq * t);
        // 1.42 is the sum of the partials' weights (1 + 0.3 + 0.12), which keeps the note within
        // `amp`.
        b.s[i] += static_cast<float>(amp * env * v / 1.42);
    }
}

namespace {
void Normalize(Buffer& b, float peak) {
    float m = 0;
    for (float v : b.s) m = std::max(m, std::fabs(v));
    // A silent buffer stays as it is; scaling would divide by zero.
    if (m <= 0) return;
    for (float& v : b.s) v *= peak / m;
}

}  // namespace

// Moves the samples out of `b`, so this is a recipe's last step.
ClipPtr Finish(const std::string& name, Buffer& b, float peak) {
    Normalize(b, peak);
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = RATE;
    clip->samples = std::move(b.s);
    return clip;
}

void AddThud(Buffer& b, double start, double length, float amp, double decay, float smooth,
             double toneHz, uint32_t seed) {
    Noise n;
    // Gives each seed its own noise. The seed must not equal the generator's starting state: the
    // state would become 0 and stay there.
    n.state ^= seed;
    float lp = 0;
    size_t from = b.At(start), to = std::min(b.s.size(), b.At(start + length));
    for (size_t i = from; i < to; ++i) {
        double t = static_cast<double>(i - from) / RATE;
        double env = std::min(1.0, t / 0.001) * std::exp(-t * decay);
        // A one-pole low-pass: `smooth` of 1 lets the noise through unchanged, smaller values make
        // it duller.
        lp += smooth * (n.Next() - lp);
        // The tone falls as it sounds: the phase's slope drops to 0.4 of its start by `length`, so
        // 100 Hz ends at 40 Hz.
        double tone = std::sin(TAU * toneHz * t * (1.0 - 0.3 * std::min(1.0, t / length)));
        b.s[i] += static_cast<float>(amp * env * (lp + 0.6 * tone));
    }
}

}  // namespace synth

namespace {
using namespace synth;

// A soft wooden tick for buttons.
ClipPtr Click() {
    Buffer b(0.06);
    Noise n;
    float lp = 0;
    for (size_t i = 0; i < b.s.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        // By the end of the 0.06 s buffer the decay is exp(-5.4), under 0.5 %, so the cut is not
        // heard.
        double env = std::min(1.0, t / 0.0015) * std::exp(-t * 90);
        lp += 0.35f * (n.Next() - lp);
        double body = std::sin(TAU * 1250 * t) * 0.8 + std::sin(TAU * 2600 * t) * 0.25;
        b.s[i] = static_cast<float>(env * (body + 0.35 * lp));
    }
    return Finish("click", b, 0.7f);
}

struct Recipes {
    std::mutex mutex;
    std::map<std::string, Synth::Recipe, std::less<>> byName{{"click", Click}};
};
Recipes& AllRecipes() {
    static Recipes r;
    return r;
}
// Returns the function pointer by value, so the lock is free again before a recipe runs.
Synth::Recipe Find(const std::string& name) {
    auto& r = AllRecipes();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}
}  // namespace

// Does not touch clips that AudioClips has already cached under this name.
void Synth::Register(const std::string& name, Recipe recipe) {
    auto& r = AllRecipes();
    std::lock_guard lock(r.mutex);
    r.byName[name] = recipe;
}

ClipPtr Synth::Make(const std::string& name) {
    Recipe recipe = Find(name);
    return recipe ? recipe() : nullptr;
}

bool Synth::Has(const std::string& name) {
    return Find(name) != nullptr;
}

std::vector<std::string> Synth::Names() {
    auto& r = AllRecipes();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [name, recipe] : r.byName) names.push_back(name);
    return names;
}

}  // namespace engine
