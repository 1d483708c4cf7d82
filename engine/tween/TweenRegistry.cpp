/*
 * Resolves ids to live slots and handles the end of a player's life. An id matches only while its
 * generation equals the slot's, and ReleaseSlot raises that number, so old ids fail from the
 * moment of the kill. The slot keeps its contents until FlushReleased, which lets a callback
 * stored in it finish.
 */
#include "engine/tween/TweenRegistry.h"

#include <algorithm>
#include <cmath>
#include "engine/core/Services.h"

namespace engine::tweening {

// Owned by the current World: tweens end with it.
State& S() {
    return WorldServices().Get<State>();
}

Core* Find(const detail::PlayerId& id) {
    // No slot carries generation 0: they begin at 1, and ReleaseSlot skips 0 on wrap-around.
    if (id.generation == 0) return nullptr;
    auto& st = S();
    Core* c = nullptr;
    if (id.sequence) {
        if (id.index < st.sequences.Size()) c = &st.sequences.At(id.index);
    } else if (id.index < st.tweens.Size()) {
        c = &st.tweens.At(id.index);
    }
    if (!c || c->state != SlotState::Live || c->generation != id.generation) return nullptr;
    return c;
}

SeqSlot* FindSequence(const detail::PlayerId& id) {
    return id.sequence ? static_cast<SeqSlot*>(Find(id)) : nullptr;
}

Core* RootOf(Core* c) {
    while (c->parent) c = c->parent;
    return c;
}

bool TargetGone(const Core& c) {
    // A player without a target never counts as gone.
    return c.target && (!c.target->object || c.target->destroyRequested);
}

void CompactRoots() {
    auto& st = S();
    if (st.staleRoots == 0) return;
    std::erase_if(st.roots, [](const detail::PlayerId& id) {
        Core* c = Find(id);
        return !c || c->nested;
    });
    st.staleRoots = 0;
}

void FlushReleased() {
    auto& st = S();
    st.tweens.Flush();
    st.sequences.Flush();
    if (!st.updating) CompactRoots();
}

bool Fire(const std::function<void()>& fn, const Guard& g) {
    if (fn) fn();
    // Checked after the call, since fn may have killed the root or destroyed its target.
    return g.Alive();
}

void Warn(const std::string& text) {
    Log::Warning("Tweens: " + text);
}

void ReleaseSlot(Core& c) {
    auto& st = S();
    c.state = SlotState::Dead;
    if (++c.generation == 0) c.generation = 1;
    if (c.isSequence)
        st.sequences.Release(c.index);
    else
        st.tweens.Release(c.index);
}

void KillCore(Core& c, bool fireOnKill) {
    if (c.state != SlotState::Live) return;
    auto& st = S();
    if (!c.nested) {
        --st.liveRoots;
        ++st.staleRoots;
    }
    if (c.isSequence)
        for (SeqItem& it : static_cast<SeqSlot&>(c).items)
            if (it.child) KillCore(*it.child, false);
    // Released before OnKill runs, so the handle is already inactive inside the callback and a
    // second kill from there finds nothing.
    ReleaseSlot(c);
    if (fireOnKill && c.onKill && !TargetGone(c)) c.onKill();
}

double SafeTime(float seconds) {
    // NaN fails the comparison and infinity fails isfinite; both become 0, as negatives do.
    return seconds > 0 && std::isfinite(seconds) ? seconds : 0.0;
}

void AddRoot(const detail::PlayerId& id) {
    auto& st = S();
    // Tries to make room by dropping stale entries before the vector reallocates, but only at
    // depth 0, when no loop is indexing the roots.
    if (st.depth == 0 && st.roots.size() == st.roots.capacity()) CompactRoots();
    st.roots.push_back(id);
    ++st.liveRoots;
}

Core* Configurable(const detail::PlayerId& id) {
    Core* c = Find(id);
    if (c && c->nested) {
        Warn("ignored a change to a tween inside a sequence; set it up before adding it");
        return nullptr;
    }
    return c;
}

TweenSlot* ConfigurableTween(const detail::PlayerId& id) {
    // Sequence ids give null without a warning, which keeps the downcast below valid.
    Core* c = id.sequence ? nullptr : Configurable(id);
    return static_cast<TweenSlot*>(c);
}

Core* Controllable(const detail::PlayerId& id) {
    Core* c = Find(id);
    if (c && c->nested) {
        Warn("a tween inside a sequence is controlled through its sequence");
        return nullptr;
    }
    return c;
}

}  // namespace engine::tweening
