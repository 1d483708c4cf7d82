/*
 * Simulates particles in screen pixels: Emit adds them with randomised motion, Simulate ages,
 * slows and moves them, and those out of lifetime are erased. Speeds, sizes and forces are
 * multiplied by Scale, so a burst keeps its proportions when the root's scale changes. Force
 * fields pull toward the point UiPointOf gives for their object. Callers can copy particles out,
 * edit them and write them back by index.
 */
#include "engine/ui/UiParticles.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Content.h"
#include "engine/time/Time.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiScreen.h"
#include "engine/ui/UiTree.h"

namespace engine {

namespace {
// Xorshift step on the caller's state, which must not be zero because zero would repeat for ever.
// The low 24 bits divided by 2^24 give a value from 0 up to but not including 1.
float Rand01(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s & 0xFFFFFF) / static_cast<float>(0x1000000);
}
}  // namespace

Vec3 UiPointOf(const SceneObject* o) {
    if (!o) return {};
    if (TopUiRootOf(o)) {
        Vec2 c = ScreenRectOf(o).Center();
        return {c.x, c.y, 0};
    }
    return o->Position();
}

void ParticleForceField::Read(FieldReader& r) {
    r.Optional("strength", strength);
    r.Optional("damping", damping);
    r.Optional("rampTime", rampTime);
}

bool ParticleForceField::IsActiveField() const {
    return IsEnabled() && Obj()->ActiveInHierarchy();
}

void ParticleSystem::Read(FieldReader& r) {
    r.Optional("lifetime", lifetime);
    r.Optional("speed", speed);
    r.Optional("gravity", gravity);
    r.Optional("drag", drag);
    r.Optional("size", size);
    r.Optional("maxParticles", maxParticles);
}

float ParticleSystem::Scale() const {
    const UiRoot* root = TopUiRootOf(Obj());
    return root ? root->ScaleFactor(UiScreen::Width(), UiScreen::Height()) : 1.0f;
}

void ParticleSystem::AddForceField(ParticleForceField* field) {
    forceFields.emplace_back(field);
}

void ParticleSystem::RemoveForceField(size_t index) {
    if (index < forceFields.size())
        forceFields.erase(forceFields.begin() + static_cast<long>(index));
}

void ParticleSystem::Emit(int count) {
    const float k = Scale();
    // In a full system this is zero or negative, and the loop does not run.
    count = std::min(count, maxParticles - ParticleCount());
    for (int i = 0; i < count; ++i) {
        UiParticle p;
        p.position = emitPosition;
        const float angle = Rand01(rng_) * 2 * PI;
        // Half to full speed: with speed 500 and scale 1, between 250 and 500 pixels per second.
        const float v = speed * k * (0.5f + 0.5f * Rand01(rng_));
        p.velocity = {std::cos(angle) * v, std::sin(angle) * v, 0};
        p.startLifetime = p.remainingLifetime = lifetime * (0.9f + 0.2f * Rand01(rng_));
        p.size = size * k * (0.8f + 0.4f * Rand01(rng_));
        particles_.push_back(p);
    }
}

int ParticleSystem::GetParticles(UiParticle* out, int max) const {
    const int n = std::min(max, ParticleCount());
    std::copy_n(particles_.begin(), n, out);
    return n;
}

void ParticleSystem::SetParticles(const UiParticle* in, int count) {
    // Matching is by index, so a copy from GetParticles has to be written back before a Simulate
    // or another SetParticles removes particles and shifts the rest.
    count = std::min(count, ParticleCount());
    std::copy_n(in, count, particles_.begin());
    std::erase_if(particles_, [](const UiParticle& p) { return p.remainingLifetime <= 0; });
}

void ParticleSystem::OnFrame() {
    Simulate(Time::UnscaledDeltaTime());
}

void ParticleSystem::Simulate(float dt) {
    if (particles_.empty() || dt <= 0) return;
    const float k = Scale();
    for (UiParticle& p : particles_) {
        p.remainingLifetime -= dt;
        const float age = p.startLifetime - p.remainingLifetime;
        // Exponential decay slows a particle as much in one long step as in two halves.
        p.velocity = p.velocity * std::exp(-drag * dt);
        p.velocity.y -= gravity * k * dt;
        for (const auto& ref : forceFields) {
            const ParticleForceField* f = ref.Get();
            if (!f || !f->IsActiveField()) continue;
            // With a rampTime of 0.3, a particle aged 0.15 gets half the pull and half the damping
            // rate.
            const float ramp = f->rampTime > 0 ? std::clamp(age / f->rampTime, 0.0f, 1.0f) : 1.0f;
            Vec3 to = UiPointOf(f->Obj()) - p.position;
            to.z = 0;
            const float d = to.Length();
            // At the target itself there is no direction to pull in, and d would be a zero
            // divisor.
            if (d > 1e-3f) p.velocity += to / d * (f->strength * k * ramp * dt);
            p.velocity = p.velocity * std::exp(-f->damping * ramp * dt);
        }
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const UiParticle& p) { return p.remainingLifetime <= 0; });
}

void RegisterUiParticles() {
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    ComponentRegistry::Register<ParticleForceField>("ParticleForceField");
}

}  // namespace engine
