/*
 * Creates tweens and sequences in the pools, and turns each call on a handle into a lookup by id
 * followed by a change to the slot found. Queries use Find and answer false or zero once the id is
 * stale. Control calls go through Controllable and setters through Configurable or
 * ConfigurableTween, which refuse a player nested in a sequence. Calls that may run callbacks hold
 * a Processing, so a slot released meanwhile is not reset before the outermost one ends.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <variant>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenTimeline.h"
#include "engine/tween/TweenValues.h"

namespace engine {

using namespace tweening;

// --- creation

namespace detail {

PlayerId NewTween(const Object* target, AnyTrack track, float duration, bool hasStart) {
    auto& st = S();
    PlayerId id;
    TweenSlot& t = Claim(st.tweens, "tweens", id, target);
    t.duration = SafeTime(duration);
    t.ease = st.defaultEase;
    t.track = std::move(track);
    // Without a fixed start, Capture reads the start through the getter on the first move past the
    // delay.
    t.startFixed = hasStart;
    AddRoot(id);
    return id;
}

PlayerId NewSequence(const Object* target) {
    PlayerId id;
    Claim(S().sequences, "sequences", id, target);
    AddRoot(id);
    return id;
}

}  // namespace detail

// --- handle queries and control

bool TweenHandle::IsActive() const {
    return Find(id_) != nullptr;
}

bool TweenHandle::IsPlaying() const {
    Core* c = Find(id_);
    // The root's flag decides, so a child reports the state of its outermost sequence.
    return c && !RootOf(c)->paused;
}

bool TweenHandle::IsPaused() const {
    Core* c = Find(id_);
    return c && RootOf(c)->paused;
}

void TweenHandle::Kill(bool complete) {
    Core* c = Controllable(id_);
    if (!c) return;
    Processing p;
    // Inside the player's own callbacks CompleteRoot defers the completion, while a plain kill
    // acts at once and the Guard stops the running move.
    if (complete)
        CompleteRoot(*c);
    else
        KillCore(*c, true);
}

void TweenHandle::Pause() {
    if (Core* c = Controllable(id_)) c->paused = true;
}

void TweenHandle::Play() {
    if (Core* c = Controllable(id_)) c->paused = false;
}

void TweenHandle::Complete() {
    Kill(true);
}

void TweenHandle::Restart(bool includeDelay) {
    Core* c = Controllable(id_);
    if (!c) return;
    // Restarting now would shift the playhead under the move that is still running, so Settle does
    // it afterwards.
    if (c->busy) {
        c->pendingRestart = true;
        c->pendingRestartDelay = includeDelay;
        return;
    }
    Processing p;
    RestartCore(*c, includeDelay);
}

float TweenHandle::Duration(bool includeLoops) const {
    Core* c = Find(id_);
    if (!c) return 0;
    if (!includeLoops) return static_cast<float>(c->duration);
    if (c->loops < 0) return std::numeric_limits<float>::infinity();
    // The delay counts once, not per loop: delay 1, duration 2 and 3 loops give 7.
    return static_cast<float>(c->delay + c->duration * c->loops);
}

float TweenHandle::Elapsed() const {
    Core* c = Find(id_);
    return c ? static_cast<float>(c->elapsed) : 0.0f;
}

int TweenHandle::CompletedLoops() const {
    Core* c = Find(id_);
    return c ? static_cast<int>(std::min<int64_t>(c->completedLoops, INT32_MAX)) : 0;
}

// --- setters

void TweenHandle::SetDelayImpl(float seconds) {
    if (Core* c = Configurable(id_)) c->delay = SafeTime(seconds);
}

void TweenHandle::SetLoopsImpl(int loops, LoopType type) {
    Core* c = Configurable(id_);
    if (!c) return;
    // Zero becomes one loop, and any negative count becomes the endless marker -1.
    c->loops = loops < 0 ? -1 : std::max(loops, 1);
    c->loopType = type;
    if (c->isSequence && type == LoopType::Incremental) c->loopType = LoopType::Restart;
}

void TweenHandle::SetUnscaledImpl(bool unscaled) {
    if (Core* c = Configurable(id_)) c->unscaled = unscaled;
}

void TweenHandle::SetEaseImpl(Ease ease) {
    if (Core* c = Configurable(id_)) {
        c->ease = ease;
        c->useCurve = false;
    }
}

void TweenHandle::SetEaseImpl(const Curve& curve) {
    Core* c = Configurable(id_);
    if (!c) return;
    if (curve.Empty()) {
        Warn("an easing curve without keys was replaced by Linear");
        c->ease = Ease::Linear;
        c->useCurve = false;
        return;
    }
    c->curve = curve;
    c->useCurve = true;
}

void TweenHandle::SetTargetImpl(const Object* target) {
    if (Core* c = Configurable(id_)) c->target = target ? target->Cell() : nullptr;
}

void TweenHandle::SetCallbackImpl(Callback which, std::function<void()> fn) {
    Core* c = Configurable(id_);
    if (!c) return;
    // The callback being replaced may be the one running right now.
    if (RootOf(c)->busy) {
        Warn("callbacks cannot be replaced while the tween runs its own callbacks");
        return;
    }
    // In the order of TweenHandle::Callback.
    static constexpr std::function<void()> Core::*kSlots[] = {
        &Core::onComplete, &Core::onKill, &Core::onUpdate, &Core::onStepComplete};
    c->*kSlots[static_cast<int>(which)] = std::move(fn);
}

Tween& Tween::SetRelative(bool relative) {
    TweenSlot* t = ConfigurableTween(id_);
    // Capture and From resolve the end to an absolute value, so the flag has nothing left to act
    // on after either.
    if (t && !t->captured && !t->fromApplied) t->relative = relative;
    return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
    TweenSlot* t = ConfigurableTween(id_);
    // Capture converts the speed into a duration once, so a later change would come too late.
    if (t && !t->captured) t->speedBased = speedBased;
    return *this;
}

Tween& Tween::From() {
    TweenSlot* t = ConfigurableTween(id_);
    if (!t || t->captured || t->fromApplied) return *this;
    bool gone = TargetGone(*t);
    std::visit(
        [&](auto& tr) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(tr)>, std::monostate>) {
                if (gone) return;
                // The ends swap roles: with a current value of 10 and an end of 3, the tween runs
                // from 3 to 10, or from 13 to 10 when relative. The new start is written at once,
                // so the target shows it during the delay too.
                auto current = t->startFixed ? tr.start : tr.get();
                tr.start = t->relative ? Add(current, tr.end) : tr.end;
                tr.end = current;
                tr.set(tr.start);
            }
        },
        t->track);
    if (gone) return *this;
    t->startFixed = true;
    // The end is absolute now; were the flag kept, Capture would add the start to it again.
    t->relative = false;
    t->fromApplied = true;
    return *this;
}

}  // namespace engine
