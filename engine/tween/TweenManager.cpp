/*
 * Advances the roots once per frame and applies kills to the roots of one target or to all of
 * them. Both walk the root list by index up to a size read beforehand, because callbacks may
 * append roots during the walk. While a Processing is held the list is not compacted, so the
 * indexes stay valid.
 */
#include <variant>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenTimeline.h"

namespace engine {

using namespace tweening;

// The empty track makes each move write nothing, so the tween only measures time until OnComplete.
Tween Tweens::DelayedCall(const Object* target, float seconds, std::function<void()> fn) {
    return Tween(detail::NewTween(target, std::monostate{}, seconds, true))
        .SetEase(Ease::Linear)
        .OnComplete(std::move(fn));
}

// --- target-wide control

namespace {

// Applies fn to every root bound to target (all roots when target is null and all is set).
template <class Fn>
int ForEachRoot(const ObjectCell* cell, bool all, Fn&& fn) {
    auto& st = S();
    int count = 0;
    size_t n = st.roots.size();
    for (size_t i = 0; i < n; ++i) {
        // Copied, because fn may add a root and reallocate the vector.
        detail::PlayerId id = st.roots[i];
        Core* c = Find(id);
        if (!c || c->nested || (!all && c->target.get() != cell)) continue;
        // Counted before fn runs, so a root whose completion is merely deferred counts too.
        ++count;
        fn(*c);
    }
    return count;
}

int KillMatching(const ObjectCell* cell, bool all, bool complete) {
    Processing p;
    return ForEachRoot(cell, all, [complete](Core& c) {
        if (complete)
            CompleteRoot(c);
        else
            KillCore(c, true);
    });
}

}  // namespace

int Tweens::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    return KillMatching(target->Cell().get(), false, complete);
}

int Tweens::KillAll(bool complete) {
    return KillMatching(nullptr, true, complete);
}

bool Tweens::IsTweening(const Object* target) {
    if (!target) return false;
    return ForEachRoot(target->Cell().get(), false, [](Core&) {}) > 0;
}

// --- manager

TweenManager& TweenManager::Get() {
    static TweenManager manager;
    return manager;
}

void TweenManager::SetCapacity(size_t tweens, size_t sequences) {
    auto& st = S();
    // Pools grow in chunks of 64, so reserving 100 in an empty pool gives a capacity of 128.
    st.tweens.Reserve(tweens);
    st.sequences.Reserve(sequences);
    st.roots.reserve(tweens + sequences);
}

size_t TweenManager::TweenCapacity() const {
    return S().tweens.Size();
}
size_t TweenManager::SequenceCapacity() const {
    return S().sequences.Size();
}

void TweenManager::Update(float scaledDt, float unscaledDt) {
    auto& st = S();
    // A nested pass would advance roots twice in a frame and clear the flag while the outer loop
    // is still running.
    if (st.updating) {
        if (!st.warnedReentrantUpdate) Warn("Update called from inside a tween callback; ignored");
        st.warnedReentrantUpdate = true;
        return;
    }
    double scaled = SafeTime(scaledDt);
    double unscaled = SafeTime(unscaledDt);
    st.updating = true;
    {
        Processing p;
        // Roots created by callbacks lie beyond n and take their first step in the next update.
        size_t n = st.roots.size();
        for (size_t i = 0; i < n; ++i) {
            detail::PlayerId id = st.roots[i];
            Core* c = Find(id);
            if (!c || c->nested) continue;
            if (TargetGone(*c)) {
                KillCore(*c, false);
                continue;
            }
            if (!c->paused) Advance(*c, c->unscaled ? unscaled : scaled);
        }
        // Cleared before the Processing ends, since FlushReleased compacts the roots only when
        // this is false.
        st.updating = false;
    }
}

void TweenManager::Clear() {
    auto& st = S();
    Processing p;
    st.tweens.ForEachLive([](TweenSlot& t, uint32_t) { KillCore(t, false); });
    st.sequences.ForEachLive([](SeqSlot& s, uint32_t) { KillCore(s, false); });
    // At a greater depth an outer loop may still be indexing the roots, so the stale entries wait
    // for CompactRoots.
    if (st.depth == 1) {
        st.roots.clear();
        st.staleRoots = 0;
    }
}

size_t TweenManager::ActiveCount() const {
    return S().liveRoots;
}

void TweenManager::SetDefaultEase(Ease ease) {
    S().defaultEase = ease;
}
Ease TweenManager::DefaultEase() const {
    return S().defaultEase;
}

}  // namespace engine
