/*
 * Defines how three kinds of particle look and move. Registration gives the engine, under each
 * kind's name, a spawn function and fixed traits such as drag and gravity scale; the spawn
 * function then sets one particle's own velocity, size and colour from random draws and the
 * emitter's values.
 */
#include "game/effects/GameParticles.h"

#include <iterator>

#include "engine/render/Particles.h"
#include "engine/render/RenderComponents.h"

namespace {
using engine::Color;
using engine::Particle;
using engine::ParticleEmitter;
using engine::Vec3;
using namespace engine::particles;

// SpawnConfetti scales its draw by a literal 6, so that factor must change with the number of
// colours here; its modulo keeps the index inside the table.
const Color kConfetti[] = {{0.98f, 0.27f, 0.33f, 1}, {1.0f, 0.8f, 0.15f, 1},
                           {0.25f, 0.8f, 0.45f, 1},  {0.25f, 0.6f, 1.0f, 1},
                           {0.8f, 0.35f, 0.95f, 1},  {1.0f, 0.55f, 0.15f, 1}};

// Bills thrown up from the bag.
void SpawnMoney(Particle& p, uint32_t& rng, const ParticleEmitter& e, Vec3 up, Vec3) {
    p.velocity = InCone(rng, up, 55) * (e.speed * Range(rng, 0.4f, 1.0f));
    p.size = 0.22f;
    p.aspect = 2.0f;
    p.color = Pick(rng, {0.42f, 0.78f, 0.38f, 1}, e.color);
}

// Sparks out of the barrel, along the emitter's forward axis.
void SpawnMuzzle(Particle& p, uint32_t& rng, const ParticleEmitter& e, Vec3, Vec3 fwd) {
    p.velocity = InCone(rng, fwd, 14) * (e.speed * Range(rng, 1.5f, 3.0f));
    p.life = Range(rng, 0.08f, 0.18f);
    p.size = Range(rng, 0.08f, 0.2f);
    p.spin = 0;
    p.color = Pick(rng, {1.0f, Range(rng, 0.65f, 0.95f), 0.3f, 1}, e.color);
}

void SpawnConfetti(Particle& p, uint32_t& rng, const ParticleEmitter& e, Vec3 up, Vec3) {
    p.velocity = InCone(rng, up, 35) * (e.speed * Range(rng, 0.6f, 1.3f));
    p.size = Range(rng, 0.1f, 0.16f);
    p.aspect = 0.6f;
    // Many colours, whatever the emitter says.
    p.color = kConfetti[static_cast<size_t>(Rand01(rng) * 6) % std::size(kConfetti)];
    // The table's colours are opaque, so this lets the emitter's alpha still fade the confetti.
    p.color.a *= e.color.a;
}
}  // namespace

void RegisterGameParticles() {
    using engine::ParticleKinds;
    ParticleKinds::Register(
        "money", {.spawn = SpawnMoney, .drag = 2.2f, .gravityScale = 0.35f, .flutter = true});
    // With no gravity the sparks keep their line from the barrel while drag slows them.
    ParticleKinds::Register(
        "muzzle",
        {.spawn = SpawnMuzzle, .drag = 6.0f, .gravityScale = 0.0f, .glow = true, .shrinks = true});
    ParticleKinds::Register(
        "confetti", {.spawn = SpawnConfetti, .drag = 1.4f, .gravityScale = 0.45f, .flutter = true});
}
