#pragma once

#include <deque>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/UiParticles.h"
#include "framework/core/SingleInstance.h"

// Makes rewards visible: a burst of gems sprays from where the reward was won and a force
// field pulls them into the gem counter; every gem that arrives is removed and announced
// with GemParticleAbsorbed, on which the counter sounds, pops and rolls its number. A small
// pool of emitter and field pairs lets several bursts fly at once.
class InventoryEffectsManager : public SingleInstance<InventoryEffectsManager> {
public:
    static constexpr int GEM_PARTICLE_SYSTEMS_POOL_SIZE = 3;
    static constexpr int GEM_PARTICLE_BUFFER = 300;
    static constexpr int KEY_PARTICLE_BUFFER = 10;
    static constexpr int PARTICLES_PER_STEP = 2;
    static constexpr float EMISSION_STEP = 0.03f;
    // A particle this close to the target, or risen to within this of its height, lands.
    static constexpr float ABSORB_DISTANCE = 1.0f;

    struct GemEffect {
        engine::Ref<engine::ParticleSystem> system;
        engine::Ref<engine::ParticleForceField> field;
    };

    void OnFirstRun() override;

    // A burst of `particleCount` gems from `position` (screen pixels).
    void AddGems(engine::Vec3 position, int particleCount);
    // Every gem and key in flight vanishes.
    void Clear();
    // Absorbed: within ABSORB_DISTANCE of the target, or risen to its height.
    static bool IsAbsorbed(engine::Vec3 particle, engine::Vec3 target);

    engine::Ref<engine::SceneObject> gemParticleSystemsParent, gemForceFieldsParent;
    engine::Ref<engine::SceneObject> gemParticleSystemTemplate, gemParticleSystemForceFieldTemplate;
    std::vector<engine::Ref<engine::ParticleSystem>> gemParticleSystems;
    std::vector<engine::Ref<engine::ParticleForceField>> gemForceFields;
    std::deque<GemEffect> availableGemEffects;
    // Pairs made when the pool was empty; they stay in the pool afterwards.
    std::vector<GemEffect> grownGemEffects;
    engine::Ref<engine::ParticleSystem> keyEffect;
    engine::Ref<engine::ParticleForceField> keyForceField;

    // Pairs that exist now, idle or busy.
    size_t PairCount() const { return gemParticleSystems.size() + grownGemEffects.size(); }

private:
    void InitGemParticleSystems();
    GemEffect GetNextAvailableGemEffect();
    GemEffect GrowPool();
    engine::Routine Emission(GemEffect effect, engine::Vec3 position, int count);
    engine::Routine Pull(GemEffect effect);
    engine::Routine Absorb(engine::Ref<engine::ParticleSystem> system,
                           engine::Ref<engine::SceneObject> target, int bufferSize, bool announce,
                           bool onlyWhileActive);
};
