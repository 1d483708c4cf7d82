#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/UiKinds.h"

namespace engine {

// One particle of a UI particle system, in screen pixels.
struct UiParticle {
    Vec3 position, velocity;
    float remainingLifetime = 0;
    float startLifetime = 0;
    float size = 0;  // pixels across
};

// Pulls the particles of the systems it influences toward its object while it is active.
class ParticleForceField : public Component {
public:
    void Read(FieldReader& r) override;
    // Pull in reference UI units per second squared, and how fast a pulled particle loses
    // its own speed (per second), so that it homes in instead of circling.
    float strength = 9000;
    float damping = 2.5f;
    // Seconds from a particle's birth until the pull is at full strength: a burst sprays
    // out before it is drawn in.
    float rampTime = 0.3f;
    bool IsActiveField() const;
};

// Particles of the UI layer, simulated every frame on unscaled time whether or not anything
// is drawn, so that what they do is the same headless and in the window. Positions are
// screen pixels; speeds and sizes are authored in reference UI units of the root above. The
// object's Image, when it has one, is the look of every particle (not drawn by itself).
class ParticleSystem : public Component {
public:
    static constexpr uint8_t kKind = uikind::Particles;
    ParticleSystem() { kindTag = kKind; }
    void Read(FieldReader& r) override;
    void OnFrame() override;

    // Where the next particles are born (screen pixels).
    void SetEmitPosition(Vec3 p) { emitPosition = p; }
    Vec3 EmitPosition() const { return emitPosition; }
    void Emit(int count);
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    // Copies up to `max` live particles into `out`; returns how many.
    int GetParticles(UiParticle* out, int max) const;
    // Replaces the first `count` live particles; those left with no lifetime are removed.
    void SetParticles(const UiParticle* in, int count);
    void Clear() { particles_.clear(); }
    const std::vector<UiParticle>& Particles() const { return particles_; }
    // One step of `dt` seconds (OnFrame runs it with the frame's unscaled delta).
    void Simulate(float dt);

    // The fields that pull this system's particles; index 0 first.
    std::vector<Ref<ParticleForceField>> forceFields;
    void AddForceField(ParticleForceField* field);
    void RemoveForceField(size_t index);

    float lifetime = 3;
    float speed = 500;
    float gravity = 0;
    float drag = 1.5f;
    float size = 36;
    int maxParticles = 299;
    Vec3 emitPosition;

    // Pixels per reference unit for this system's root.
    float Scale() const;

private:
    std::vector<UiParticle> particles_;
    uint32_t rng_ = 0x2545F491u;
};

// The screen point a UI object stands for: its rectangle's centre under a UI root, else its
// position.
Vec3 UiPointOf(const SceneObject* o);

void RegisterUiParticles();

}  // namespace engine
