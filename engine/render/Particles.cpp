/*
 * Flies particles on the CPU, one Update per frame over the emitters handed in. Emitters only
 * count what they have emitted; Update compares that count with the one it last saw, spawns the
 * difference through the kind's spawn function and moves the living with Step. State is kept per
 * emitter address and dropped as soon as an Update does not list the emitter. Kinds sit in one
 * program-wide registry and must be there before an emitter names them.
 */
#include "engine/render/Particles.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>

#include "engine/core/SceneObject.h"
#include "engine/render/RenderComponents.h"

namespace engine {

namespace {
// Most particles one emitter may have alive; Spawn trims its count to stay within it.
constexpr int MAX_PER_EMITTER = 600;

// White stands for "no colour of its own". Alpha is ignored, so a white emitter can still fade its
// particles.
bool IsWhite(Color c) {
    return c.r == 1 && c.g == 1 && c.b == 1;
}

void SpawnSparkle(Particle& p, uint32_t& rng, const ParticleEmitter& e, Vec3 up, Vec3) {
    using namespace particles;
    p.velocity = InCone(rng, up, 80) * (e.speed * Range(rng, 0.3f, 0.8f));
    p.size = Range(rng, 0.08f, 0.16f);
    p.color = Pick(rng, Color::Lerp({1, 1, 1, 1}, {1.0f, 0.9f, 0.4f, 1}, Rand01(rng)), e.color);
}

// Streaks falling straight at the emitter's speed, a little slanted by wind.
void SpawnRain(Particle& p, uint32_t& rng, const ParticleEmitter& e, Vec3, Vec3) {
    using namespace particles;
    // The direction is not normalized, so y alone carries the emitter's speed and the wind comes
    // on top: speed 10 falls at 8.5 to 11 units per second.
    p.velocity = Vec3{0.6f, -1, 0.25f} * (e.speed * Range(rng, 0.85f, 1.1f));
    p.size = Range(rng, 0.7f, 1.1f);
    p.aspect = 0.05f;
    p.angle = 0;
    p.spin = 0;
    p.flip = 0;
    p.color = Pick(rng, {0.75f, 0.82f, 0.95f, 0.55f}, e.color);
}

// Built on first use, so a kind can be registered during static initialization. Map nodes never
// move, so pointers from Find outlive later registrations.
std::map<std::string, ParticleKind, std::less<>>& Kinds() {
    static std::map<std::string, ParticleKind, std::less<>> kinds{
        {"sparkle", {.spawn = SpawnSparkle, .glow = true}},
        {"rain", {.spawn = SpawnRain, .straight = true}}};
    return kinds;
}
}  // namespace

namespace particles {
// Xorshift: the state must not be 0, which would stay 0 for good. The low 24 bits fit a float
// exactly, so the result reaches 0 but never 1.
float Rand01(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s & 0xFFFFFF) / static_cast<float>(0x1000000);
}
float Range(uint32_t& s, float a, float b) {
    return a + (b - a) * Rand01(s);
}

// Builds the direction around +y, turns +y onto forward, then forward onto `axis`. The tilt is
// drawn evenly by angle, so directions crowd towards the axis instead of covering the cone evenly.
Vec3 InCone(uint32_t& s, Vec3 axis, float degrees) {
    float yaw = Range(s, 0, 2 * PI);
    float tilt = Range(s, 0, degrees * DEG2RAD);
    Vec3 local{std::sin(tilt) * std::cos(yaw), std::cos(tilt), std::sin(tilt) * std::sin(yaw)};
    // An up reference parallel to the axis leaves the rotation undefined, so a nearly vertical
    // axis takes forward instead.
    return Quat::LookRotation(axis.Normalized(), std::fabs(axis.Normalized().y) > 0.99f
                                                     ? Vec3::Forward()
                                                     : Vec3::Up()) *
           Quat::AngleAxis(90, Vec3::Right()) * local;
}

Color Pick(uint32_t& s, Color own, Color emitter) {
    if (IsWhite(emitter)) return {own.r, own.g, own.b, own.a * emitter.a};
    float k = Range(s, 0.85f, 1.15f);
    return {std::min(1.0f, emitter.r * k), std::min(1.0f, emitter.g * k),
            std::min(1.0f, emitter.b * k), emitter.a};
}
}  // namespace particles

// Replacing assigns into the existing entry, so pointers already handed out by Find see the new
// kind.
void ParticleKinds::Register(const std::string& name, ParticleKind kind) {
    Kinds()[name] = kind;
}

const ParticleKind* ParticleKinds::Find(const std::string& name) {
    auto& kinds = Kinds();
    auto it = kinds.find(name);
    return it == kinds.end() ? nullptr : &it->second;
}

void ParticleSimulation::Spawn(Emitter& st, const ParticleEmitter& e, int count) {
    using namespace particles;
    // The kept pointer serves only while the emitter still names the same kind; a state without
    // one falls back to the lookup.
    const ParticleKind* kind =
        st.kind && st.kindName == e.kind ? st.kind : ParticleKinds::Find(e.kind);
    // Content is checked when read; a kind set in code must have been registered.
    assert(kind && "particle kind not registered");
    if (!kind) return;
    const SceneObject* o = e.Obj();
    Vec3 origin = o->Position();
    Quat rot = o->Rotation();
    Vec3 up = rot * Vec3::Up(), fwd = rot * Vec3::Forward();
    // With 590 alive and 30 wanted only 10 are made; at the cap the loop does not run.
    count = std::min(count, MAX_PER_EMITTER - static_cast<int>(st.particles.size()));
    for (int i = 0; i < count; ++i) {
        Particle p;
        // The place is copied at birth, so living particles do not follow an emitter that moves.
        p.position = origin;
        if (e.area > 0)
            p.position += Vec3{Range(st.rng, -e.area, e.area), 0, Range(st.rng, -e.area, e.area)};
        p.life = e.lifetime * Range(st.rng, 0.75f, 1.15f);
        p.angle = Range(st.rng, 0, 360);
        p.spin = Range(st.rng, -360, 360);
        p.flip = Range(st.rng, 0, 2 * PI);
        // Runs after the common draws so that a kind can override them, as rain zeroes its angle,
        // spin and flip.
        kind->spawn(p, st.rng, e, up, fwd);
        st.particles.push_back(p);
    }
}

bool ParticleSimulation::IsKnownKind(const std::string& kind) {
    return ParticleKinds::Find(kind) != nullptr;
}

void ParticleSimulation::Step(Particle& p, const ParticleKind& kind, float gravity, float dt) {
    p.age += dt;
    if (kind.straight) {
        p.position += p.velocity * dt;
        return;
    }
    float drag = kind.drag;
    // Paper flutters: gravity mostly balanced by air once it has slowed down.
    float g = kind.gravityScale == 0 ? 0.0f : gravity * kind.gravityScale;
    // Exponential decay does not depend on the frame rate: two half steps slow a particle as much
    // as one whole. With drag 2.5, 37% of the speed is left after 0.4 seconds.
    p.velocity = p.velocity * std::exp(-drag * dt);
    p.velocity.y -= g * dt;
    // `flip` starts at random, so particles sway out of step. It grows by 7 a second and the age
    // adds 5, so one sway takes 2 pi / 12, about half a second.
    if (kind.flutter) p.velocity.x += std::sin(p.flip + p.age * 5) * 1.5f * dt;
    p.position += p.velocity * dt;
    p.angle += p.spin * dt;
    p.flip += dt * 7;
}

void ParticleSimulation::Update(const std::vector<ParticleEmitter*>& emitters, float dt,
                                double now) {
    ++updates_;
    for (ParticleEmitter* e : emitters) {
        auto [it, fresh] = emitters_.try_emplace(e);
        Emitter& st = it->second;
        st.lastUpdate = updates_;
        // Particles already in the air fly on under the new kind.
        if (fresh || st.kindName != e->kind) {
            st.kind = ParticleKinds::Find(e->kind);
            st.kindName = e->kind;
        }
        const ParticleKind* kind = st.kind;
        assert(kind && "particle kind not registered");
        if (!kind) continue;
        if (fresh || st.cell.expired() || st.cell.lock() != e->Cell()) {
            // A new emitter (or a new one at a reused address) starts with what it has.
            st = Emitter{};
            // The reset cleared these fields too; without `lastUpdate` the sweep at the end would
            // drop the emitter in this same frame.
            st.lastUpdate = updates_;
            st.kindName = e->kind;
            st.kind = kind;
            st.cell = e->Cell();
            // Mixing in the address keeps emitters first seen together from spawning identical
            // particles.
            st.rng ^= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e) >> 4);
            // Marks everything emitted so far as seen, so the difference taken below does not
            // spawn it a second time.
            st.seenEmitted = e->emitted;
            // First seen after its last burst (an emitter just switched on, or a frame drawn
            // only for a screenshot): show that burst as far along as it would be by now.
            double ago = now - e->lastEmitTime;
            // A negative `lastEmitTime` means nothing was ever emitted. Lives reach at most 1.15
            // lifetimes, so an older burst would have nothing left to show.
            if (e->lastEmitTime >= 0 && ago >= 0 && ago < e->lifetime * 1.2) {
                // Only the last burst is shown: 90 emitted in three bursts of 30 spawns 30.
                Spawn(st, *e, std::min(e->emitted, std::max(e->burst, 1)));
                for (float t = 0; t < ago; t += 1.0f / 60) {
                    // The last step is cut to fit: 0.04 seconds runs as two steps of 1/60 and one
                    // of about 0.0067.
                    float step = std::min(1.0f / 60, static_cast<float>(ago) - t);
                    for (auto& p : st.particles) Step(p, *kind, e->gravity, step);
                }
            }
            // A stream already running shows a lifetime's worth of what it has given off.
            if (e->playing && e->loop && e->rate > 0 && ago > 0) {
                // No particle outlives 1.15 lifetimes, so warming up for longer would only spawn
                // ones that die before they are seen.
                const float warm = std::min(static_cast<float>(ago), e->lifetime * 1.15f);
                for (float t = 0; t < warm; t += 1.0f / 60) {
                    // The fraction is carried over: a rate of 90 owes 1.5 a step, so one particle
                    // spawns, then two.
                    st.streamDebt += e->rate / 60;
                    int n = static_cast<int>(st.streamDebt);
                    st.streamDebt -= static_cast<float>(n);
                    for (auto& p : st.particles) Step(p, *kind, e->gravity, 1.0f / 60);
                    std::erase_if(st.particles, [](const Particle& p) { return p.age >= p.life; });
                    if (n > 0) Spawn(st, *e, n);
                }
            }
        }
        // The living move and the expired go before anything below spawns, so new particles start
        // at age 0 and the dead have freed their room under the cap.
        for (auto& p : st.particles) Step(p, *kind, e->gravity, dt);
        std::erase_if(st.particles, [](const Particle& p) { return p.age >= p.life; });
        // Several Emit calls between two frames simply add up here.
        int fresh_count = e->emitted - st.seenEmitted;
        st.seenEmitted = e->emitted;
        if (fresh_count > 0) Spawn(st, *e, fresh_count);
        if (e->playing && e->loop && e->rate > 0) {
            st.streamDebt += e->rate * dt;
            int n = static_cast<int>(st.streamDebt);
            st.streamDebt -= static_cast<float>(n);
            if (n > 0) Spawn(st, *e, n);
        }
    }
    // Emitters not drawn this frame lose their particles; their counters resync on return.
    for (auto it = emitters_.begin(); it != emitters_.end();) {
        if (it->second.lastUpdate != updates_)
            it = emitters_.erase(it);
        else
            ++it;
    }
}

// The pointer is good until Update or Clear drops the emitter's entry, so fetch it again each
// frame.
const std::vector<Particle>* ParticleSimulation::ParticlesOf(const ParticleEmitter* e) const {
    const Emitter* st = StateOf(e);
    return st ? &st->particles : nullptr;
}

const ParticleSimulation::Emitter* ParticleSimulation::StateOf(const ParticleEmitter* e) const {
    auto it = emitters_.find(e);
    if (it == emitters_.end() || it->second.particles.empty()) return nullptr;
    return &it->second;
}

size_t ParticleSimulation::LiveCount() const {
    size_t n = 0;
    for (auto& [e, st] : emitters_) n += st.particles.size();
    return n;
}

}  // namespace engine
