#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class ParticleEmitter;

struct Particle {
    Vec3 position, velocity;
    float age = 0, life = 1;
    float size = 0.1f;
    float spin = 0, angle = 0;  // degrees per second, degrees
    float flip = 0;             // turning about its own long axis (paper)
    Color color;
    float aspect = 1;  // width / height
};

// The random draws of particle kinds, from the emitter's own sequence (xorshift state).
namespace particles {
float Rand01(uint32_t& s);
float Range(uint32_t& s, float a, float b);
// A direction within `degrees` of `axis`.
Vec3 InCone(uint32_t& s, Vec3 axis, float degrees);
// The emitter's colour when it has one (a little lighter or darker per particle), else the
// kind's own.
Color Pick(uint32_t& s, Color own, Color emitter);
}  // namespace particles

// How particles of one kind start, fly and look, registered by name: the engine has "sparkle"
// and "rain", a game adds its own before its content is read.
struct ParticleKind {
    // Sets a new particle's velocity, size and colour (and whatever else it changes); its
    // position, life, angle, spin and flip are drawn already. `up` and `forward` are the
    // emitter's axes.
    void (*spawn)(Particle& p, uint32_t& rng, const ParticleEmitter& e, Vec3 up,
                  Vec3 forward) = nullptr;
    float drag = 2.5f;           // share of the speed lost per second, exponentially
    float gravityScale = 0.15f;  // share of the emitter's gravity
    bool straight = false;       // keeps its velocity: no drag, gravity or turning
    bool flutter = false;        // sways sideways as it falls, as paper does
    bool glow = false;           // drawn as added light
    bool shrinks = false;        // drawn smaller over its life, as a flash
};

class ParticleKinds {
public:
    // A later kind of the same name replaces the earlier one.
    static void Register(const std::string& name, ParticleKind kind);
    // Null for a name no kind has.
    static const ParticleKind* Find(const std::string& name);
};

// Simple CPU particles for every emitter: each Emit or Play spawns its burst, looping
// emitters stream at their rate, and particles fly, fall and fade by kind.
class ParticleSimulation {
public:
    struct Emitter {
        std::weak_ptr<ObjectCell> cell;
        int seenEmitted = 0;
        float streamDebt = 0;
        uint32_t rng = 0x9E3779B9u;
        std::vector<Particle> particles;
        uint64_t lastUpdate = 0;  // the Update that last saw it
        // The emitter's kind, looked up again only when it names another.
        std::string kindName;
        const ParticleKind* kind = nullptr;
    };

    // One step of `dt` seconds for the emitters given (the active ones this frame); `now` is
    // the game time emitters stamp their bursts with.
    void Update(const std::vector<ParticleEmitter*>& emitters, float dt, double now);
    // Null when the emitter has nothing alive.
    const std::vector<Particle>* ParticlesOf(const ParticleEmitter* emitter) const;
    // What the last Update kept of the emitter; null when it has nothing alive.
    const Emitter* StateOf(const ParticleEmitter* emitter) const;
    size_t LiveCount() const;
    void Clear() { emitters_.clear(); }

    // Spawns `count` particles of the emitter's kind now (used by Update).
    static void Spawn(Emitter& state, const ParticleEmitter& e, int count);
    static void Step(Particle& p, const ParticleKind& kind, float gravity, float dt);
    // Whether the kind is registered.
    static bool IsKnownKind(const std::string& kind);

private:
    std::unordered_map<const ParticleEmitter*, Emitter> emitters_;
    uint64_t updates_ = 0;
};

}  // namespace engine
