#pragma once

#include <cstdint>
#include <memory>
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
    float flip = 0;             // turning about its own long axis (confetti, bills)
    Color color;
    float aspect = 1;  // width / height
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
    };

    // One step of `dt` seconds for the emitters given (the active ones this frame); `now` is
    // the game time emitters stamp their bursts with.
    void Update(const std::vector<ParticleEmitter*>& emitters, float dt, double now);
    // Null when the emitter has nothing alive.
    const std::vector<Particle>* ParticlesOf(const ParticleEmitter* emitter) const;
    size_t LiveCount() const;
    void Clear() { emitters_.clear(); }

    // Spawns `count` particles of the emitter's kind now (used by Update).
    static void Spawn(Emitter& state, const ParticleEmitter& e, int count);
    static void Step(Particle& p, const std::string& kind, float gravity, float dt);
    // The kinds Spawn and Step know.
    static bool IsKnownKind(const std::string& kind);

private:
    std::unordered_map<const ParticleEmitter*, Emitter> emitters_;
    uint64_t updates_ = 0;
};

}  // namespace engine
