#pragma once

// Every live tween and sequence: the pools, the roots in creation order, lookups by handle,
// and the guards that keep slots valid while callbacks run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/tween/TweenPool.h"
#include "engine/tween/TweenSlots.h"

namespace engine::tweening {

struct State {
    Pool<TweenSlot> tweens;
    Pool<SeqSlot> sequences;
    std::vector<detail::PlayerId> roots;  // creation order; stale entries removed lazily
    size_t liveRoots = 0;
    size_t staleRoots = 0;
    int depth = 0;  // nesting of code that may run callbacks
    bool updating = false;
    bool warnedReentrantUpdate = false;
    Ease defaultEase = Ease::OutQuad;
};

State& S();

// Null when the handle's tween is gone.
Core* Find(const detail::PlayerId& id);
SeqSlot* FindSequence(const detail::PlayerId& id);
Core* RootOf(Core* c);
bool TargetGone(const Core& c);
void CompactRoots();
void FlushReleased();

// Held around everything that may run user callbacks; slots freed meanwhile are recycled
// only when the outermost one ends.
struct Processing {
    Processing() { ++S().depth; }
    ~Processing() {
        if (--S().depth == 0) FlushReleased();
    }
    Processing(const Processing&) = delete;
    Processing& operator=(const Processing&) = delete;
};

// Ends a tween or sequence and everything inside it. Only the outermost gets OnKill.
void KillCore(Core& c, bool fireOnKill);

// Tells whether the root being moved still exists after a callback.
struct Guard {
    explicit Guard(Core& c) : root(RootOf(&c)), generation(root->generation) {}
    // False once the root was killed or its target destroyed: stop touching it.
    bool Alive() const {
        return root->state == SlotState::Live && root->generation == generation &&
               !TargetGone(*root);
    }
    // After an abort: a root whose target went away is dropped without callbacks.
    void DropIfGone() const {
        if (root->state == SlotState::Live && root->generation == generation)
            KillCore(*root, false);
    }
    Core* root;
    uint32_t generation;
};

bool Fire(const std::function<void()>& fn, const Guard& g);
void Warn(const std::string& text);

void ReleaseSlot(Core& c);

double SafeTime(float seconds);
void AddRoot(const detail::PlayerId& id);

template <class Slot>
Slot& Claim(Pool<Slot>& pool, const char* what, detail::PlayerId& id, const Object* target) {
    uint32_t index = pool.Acquire(what);
    Slot& slot = pool.At(index);
    slot.state = SlotState::Live;
    slot.index = index;
    if (target) slot.target = target->Cell();
    id = {index, slot.generation, std::is_same_v<Slot, SeqSlot>};
    slot.isSequence = id.sequence;
    return slot;
}

// A tween or sequence that may still be set up: exists and is not inside a sequence.
Core* Configurable(const detail::PlayerId& id);
TweenSlot* ConfigurableTween(const detail::PlayerId& id);
// Control calls act on roots only.
Core* Controllable(const detail::PlayerId& id);

}  // namespace engine::tweening
