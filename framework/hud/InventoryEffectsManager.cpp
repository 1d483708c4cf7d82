/*
 * Flies gem and key particles to their targets with coroutines instead of a per-frame method.
 * First run builds a pool of emitter and force field pairs and starts an absorb loop for each
 * usable emitter. AddGems takes an idle pair, or grows the pool, and starts two routines on it:
 * one emits the burst in small steps, the other waits until no particle is left and then queues
 * the pair again. The absorb loop ends the particles that arrive, which helps bring that count to
 * zero. Engine objects are held through Refs and tested again after waits, because they can be
 * destroyed in between.
 */
#include "framework/hud/InventoryEffectsManager.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiRect.h"
#include "framework/core/EventManager.h"

namespace {
// A missing child is logged but still returned as null, so callers have to test the result.
engine::SceneObject* NeedChild(engine::SceneObject* parent, const char* name) {
    engine::SceneObject* o = parent->Find(name);
    if (!o)
        engine::Log::Error("InventoryEffectsManager \"" + parent->GetPath() + "\" has no \"" +
                           name + "\"");
    return o;
}

// A copy of an emitter or field object: its rectangle, look and settings.
engine::SceneObject* CopyOf(const engine::SceneObject* source, const std::string& name) {
    // The copy becomes a sibling of its source, which is how the pairing loop in
    // InitGemParticleSystems finds it as a further child of the same parent.
    engine::SceneObject* copy = engine::SceneObject::Create(name, source->GetParent());
    copy->SetLayer(source->GetLayer());
    copy->SetLocalPosition(source->LocalPosition());
    if (auto* r = source->GetComponent<engine::UiRect>()) {
        auto* c = copy->AddComponent<engine::UiRect>();
        c->anchorMin = r->anchorMin;
        c->anchorMax = r->anchorMax;
        c->pivot = r->pivot;
        c->sizeDelta = r->sizeDelta;
    }
    if (auto* i = source->GetComponent<engine::Image>()) {
        auto* c = copy->AddComponent<engine::Image>();
        c->sprite = i->sprite;
        c->color = i->color;
        // Not taken from the source: a copied image stays out of touch hits whatever the source's
        // setting is.
        c->raycastTarget = false;
    }
    if (auto* s = source->GetComponent<engine::ParticleSystem>()) {
        auto* c = copy->AddComponent<engine::ParticleSystem>();
        c->lifetime = s->lifetime;
        c->speed = s->speed;
        c->gravity = s->gravity;
        c->drag = s->drag;
        c->size = s->size;
        c->maxParticles = s->maxParticles;
        // The copy starts with the fields its source had; a new pair replaces them.
        c->forceFields = s->forceFields;
    }
    if (auto* f = source->GetComponent<engine::ParticleForceField>()) {
        auto* c = copy->AddComponent<engine::ParticleForceField>();
        c->strength = f->strength;
        c->damping = f->damping;
        c->rampTime = f->rampTime;
    }
    // The gem template is also a member of the pool, so it may be idle and inactive when it is
    // copied. Callers set the active state they need afterwards.
    copy->SetActive(source->ActiveSelf());
    return copy;
}

// The two halves are tested separately, so one that is gone does not stop the other from being
// switched.
void SetPairActive(const InventoryEffectsManager::GemEffect& e, bool active) {
    if (auto* s = e.system.Get()) s->Obj()->SetActive(active);
    if (auto* f = e.field.Get()) f->Obj()->SetActive(active);
}
}  // namespace

// Depth is ignored. With the target at (100, 500), a particle at (300, 499.5) lands although it is
// 200 off to the side, because it is only 0.5 below; one at (100, 498) is 2 below and flies on.
// Anything above the target gives a negative height difference and lands too.
bool InventoryEffectsManager::IsAbsorbed(engine::Vec3 p, engine::Vec3 target) {
    const float dx = p.x - target.x, dy = p.y - target.y;
    return std::sqrt(dx * dx + dy * dy) <= ABSORB_DISTANCE || target.y - p.y <= ABSORB_DISTANCE;
}

void InventoryEffectsManager::OnFirstRun() {
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::End>(this, [this] { Clear(); });
    bus->AddListener<Events::UI::AddGemParticlesWorld>(
        this, std::function<void(const Events::UI::AddGemParticlesWorld&)>(
                  [this](const Events::UI::AddGemParticlesWorld& e) {
                      AddGems(e.position, e.particleCount);
                  }));
    InitGemParticleSystems();
    engine::SceneObject* key = NeedChild(Obj(), "KeyParticles");
    engine::SceneObject* keyField = NeedChild(Obj(), "KeyForceField");
    keyEffect = key ? key->GetComponent<engine::ParticleSystem>() : nullptr;
    keyForceField = keyField ? keyField->GetComponent<engine::ParticleForceField>() : nullptr;
    // Keys share the gems' loop but have no pool: arrivals raise no event and the emitter's active
    // state is not asked. The target is the field's object, so its position is where keys land.
    if (keyEffect && keyField)
        StartRoutine(Absorb(keyEffect, keyField, KEY_PARTICLE_BUFFER, false, false));
}

// Fills the pool from the first emitter and the first field under their parents. Without both
// parents, or with either one empty, the pool stays empty and the templates unset, so AddGems does
// nothing.
void InventoryEffectsManager::InitGemParticleSystems() {
    gemParticleSystemsParent = NeedChild(Obj(), "GemParticleSystems");
    gemForceFieldsParent = NeedChild(Obj(), "GemForceFields");
    if (!gemParticleSystemsParent || !gemForceFieldsParent) return;
    if (gemParticleSystemsParent->ChildCount() == 0 || gemForceFieldsParent->ChildCount() == 0) {
        engine::Log::Error("InventoryEffectsManager \"" + Obj()->GetPath() +
                           "\" needs an emitter and a field to copy");
        return;
    }
    gemParticleSystemTemplate = gemParticleSystemsParent->GetChild(0);
    gemParticleSystemForceFieldTemplate = gemForceFieldsParent->GetChild(0);
    // Starts at 1 because the template itself is the first pair: one emitter and one field in the
    // scene become three of each. Children already there beyond the first are not counted off, so
    // they enlarge the pool.
    for (int i = 1; i < GEM_PARTICLE_SYSTEMS_POOL_SIZE; ++i) {
        CopyOf(gemParticleSystemTemplate.Get(), gemParticleSystemTemplate->GetName());
        CopyOf(gemParticleSystemForceFieldTemplate.Get(),
               gemParticleSystemForceFieldTemplate->GetName());
    }
    // Emitter and field are matched by child index, so both parents must list their children in
    // the same order. An incomplete pair is logged and left out while the rest still work.
    for (size_t i = 0; i < gemParticleSystemsParent->ChildCount(); ++i) {
        auto* system =
            gemParticleSystemsParent->GetChild(i)->GetComponent<engine::ParticleSystem>();
        auto* field =
            i < gemForceFieldsParent->ChildCount()
                ? gemForceFieldsParent->GetChild(i)->GetComponent<engine::ParticleForceField>()
                : nullptr;
        if (!system || !field) {
            engine::Log::Error("InventoryEffectsManager: pair " + std::to_string(i) +
                               " lacks a ParticleSystem or a ParticleForceField");
            continue;
        }
        gemParticleSystems.emplace_back(system);
        gemForceFields.emplace_back(field);
        // Leaves the emitter with its own field alone; otherwise a burst would also be pulled by
        // the field it was authored or copied with.
        system->forceFields.clear();
        system->AddForceField(field);
        GemEffect e{system, field};
        availableGemEffects.push_back(e);
        SetPairActive(e, false);
        // Gems land at the fields' common parent, not at the pair's own field. The loop starts
        // while the pair is inactive and idles until a burst activates it.
        StartRoutine(Absorb(system, gemForceFieldsParent, GEM_PARTICLE_BUFFER, true, true));
    }
}

// Takes pairs from the front while Pull returns them to the back, so use rotates through the pool.
// The result is an empty pair when nothing is idle and the pool cannot grow.
InventoryEffectsManager::GemEffect InventoryEffectsManager::GetNextAvailableGemEffect() {
    if (!availableGemEffects.empty()) {
        // Copied out before the pop, which destroys the queue's element.
        GemEffect e = availableGemEffects.front();
        availableGemEffects.pop_front();
        SetPairActive(e, true);
        return e;
    }
    return GrowPool();
}

// Makes one more pair for immediate use. It is not put in availableGemEffects here; Pull adds it
// there when its first burst is over, and from then on it is reused like the others.
InventoryEffectsManager::GemEffect InventoryEffectsManager::GrowPool() {
    GemEffect e;
    if (!gemParticleSystemTemplate || !gemParticleSystemForceFieldTemplate) return e;
    engine::SceneObject* s =
        CopyOf(gemParticleSystemTemplate.Get(), gemParticleSystemTemplate->GetName());
    engine::SceneObject* f = CopyOf(gemParticleSystemForceFieldTemplate.Get(),
                                    gemParticleSystemForceFieldTemplate->GetName());
    e.system = s->GetComponent<engine::ParticleSystem>();
    e.field = f->GetComponent<engine::ParticleForceField>();
    if (!e.system || !e.field) return GemEffect{};
    // The copy inherited its template's field; it answers to its own.
    e.system->RemoveForceField(0);
    e.system->AddForceField(e.field.Get());
    SetPairActive(e, true);
    // This list is a lasting record for Clear and PairCount, separate from the queue of idle
    // pairs.
    grownGemEffects.push_back(e);
    StartRoutine(Absorb(e.system, gemForceFieldsParent, GEM_PARTICLE_BUFFER, true, true));
    return e;
}

// Both routines get their own copy of the pair's Refs, so they run on independently after this
// call returns. With no pair to be had, the burst is skipped.
void InventoryEffectsManager::AddGems(engine::Vec3 position, int particleCount) {
    GemEffect e = GetNextAvailableGemEffect();
    if (!e.system || !e.field) return;
    StartRoutine(Emission(e, position, particleCount));
    StartRoutine(Pull(e));
}

// Spreads a burst over real time, so it keeps going while game time is slowed or paused. A count
// of 5 goes out as 2, 2 and 1 with 0.03 seconds after each step; zero or less emits nothing.
engine::Routine InventoryEffectsManager::Emission(GemEffect effect, engine::Vec3 position,
                                                  int count) {
    while (count > 0) {
        // Looked up anew in each step, because the emitter may have been destroyed during the
        // wait.
        engine::ParticleSystem* s = effect.system.Get();
        if (!s) co_return;
        // The position is set again before each step, and the emitter keeps its own depth.
        s->SetEmitPosition({position.x, position.y, s->EmitPosition().z});
        const int n = count < PARTICLES_PER_STEP ? count : PARTICLES_PER_STEP;
        s->Emit(n);
        count -= n;
        co_await engine::RealSeconds(EMISSION_STEP);
    }
}

// Holds the pair for at least 2.5 real seconds, then until its last particle is gone. Returning it
// earlier would let another burst move the emitter, or deactivate it with gems still in flight.
engine::Routine InventoryEffectsManager::Pull(GemEffect effect) {
    if (auto* f = effect.field.Get()) f->Obj()->SetActive(true);
    co_await engine::RealSeconds(0.5);
    co_await engine::RealSeconds(2.0);
    while (effect.system && effect.system->ParticleCount() > 0) co_await engine::NextFrame();
    availableGemEffects.push_back(effect);
    SetPairActive(effect, false);
}

// Runs until the emitter or the target is gone. The Refs are taken by value because a coroutine
// outlives the call that started it, and reference parameters could dangle after the first wait.
engine::Routine InventoryEffectsManager::Absorb(engine::Ref<engine::ParticleSystem> system,
                                                engine::Ref<engine::SceneObject> target,
                                                int bufferSize, bool announce,
                                                bool onlyWhileActive) {
    // Lives in the coroutine's frame and is reused, so frames with particles in flight need no new
    // buffer.
    std::vector<engine::UiParticle> buffer(static_cast<size_t>(bufferSize));
    while (system && target) {
        // Nothing in flight, nothing to look up: an idle frame costs nothing.
        if ((!onlyWhileActive || system->Obj()->ActiveInHierarchy()) &&
            system->ParticleCount() > 0) {
            // Read again each frame, so the landing point follows a target that moves.
            const engine::Vec3 to = engine::UiPointOf(target.Get());
            const int n = system->GetParticles(buffer.data(), bufferSize);
            int absorbed = 0;
            for (int i = 0; i < n; ++i) {
                if (!IsAbsorbed(buffer[static_cast<size_t>(i)].position, to)) continue;
                buffer[static_cast<size_t>(i)].remainingLifetime = 0;
                ++absorbed;
            }
            if (absorbed > 0) {
                // The loop above changed only the buffer; this hands the zero lifetimes to the
                // emitter. All n particles go back, including those still flying.
                system->SetParticles(buffer.data(), n);
                // Raises one event per gem, so three landing in the same frame give three calls.
                // The emitter has been updated by then, so listeners do not run in the middle of
                // the change.
                if (announce)
                    for (int i = 0; i < absorbed; ++i)
                        EventManager::instance->Call<Events::UI::GemParticleAbsorbed>();
            }
        }
        co_await engine::NextFrame();
    }
}

// Empties the emitters without touching the queue: a busy pair is still returned by its own Pull,
// which finds no particles left once its waits are over.
void InventoryEffectsManager::Clear() {
    for (auto& s : gemParticleSystems)
        if (s) s->Clear();
    // Pairs grown during the scene too: their gems would land after the restart.
    for (auto& e : grownGemEffects)
        if (e.system) e.system->Clear();
    if (keyEffect) keyEffect->Clear();
}
