/*
 * Builds a sequence's timeline from tweens, other sequences, gaps and callbacks. The builder
 * methods look up the slot behind their handle and return the same handle for chaining; a sequence
 * that is gone, nested or already started is left unchanged. AddChild takes a root out of
 * independent playback and makes it an item, and InsertItem keeps items sorted by start while
 * growing the duration. Append reads that duration, so call order decides where children land.
 */
#include <algorithm>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenRegistry.h"

namespace engine {

using namespace tweening;

Sequence Sequence::Create(const Object* target) {
    return Sequence(detail::NewSequence(target));
}

namespace {

// A sequence that may still be built: exists, is not nested and has not started.
SeqSlot* Buildable(const detail::PlayerId& id) {
    SeqSlot* s = FindSequence(id);
    if (!s) return nullptr;
    if (s->nested || s->placed) {
        Warn("a sequence cannot change once it has started or is inside another sequence");
        return nullptr;
    }
    return s;
}

void InsertItem(SeqSlot& s, SeqItem item) {
    // upper_bound puts an item behind those with the same start, so items added at one time are
    // visited in the order they were added.
    auto pos = std::upper_bound(s.items.begin(), s.items.end(), item.start,
                                [](double t, const SeqItem& it) { return t < it.start; });
    s.duration = std::max(s.duration, item.start + item.length);
    s.items.insert(pos, std::move(item));
}

void AddChild(const detail::PlayerId& seqId, const TweenHandle& handle, double at, bool join) {
    SeqSlot* s = Buildable(seqId);
    if (!s) return;
    Core* child = Find(handle.Id());
    if (!child || child->nested || child == s) {
        Warn("only an existing tween or sequence that is in no sequence can be added");
        return;
    }
    bool started = child->isSequence ? static_cast<SeqSlot*>(child)->placed
                                     : static_cast<TweenSlot*>(child)->captured;
    // captured and placed stay false during the delay, so elapsed is checked as well.
    if (started || child->elapsed > 0) {
        Warn("a tween that already started cannot be added to a sequence");
        return;
    }
    if (child->loops < 0) {
        Warn("endless loops inside a sequence play once");
        child->loops = 1;
    }
    if (!child->isSequence && static_cast<TweenSlot*>(child)->speedBased) {
        Warn("speed-based timing is ignored inside a sequence");
        static_cast<TweenSlot*>(child)->speedBased = false;
    }
    child->nested = true;
    child->parent = s;
    child->paused = false;
    auto& st = S();
    --st.liveRoots;
    ++st.staleRoots;
    if (!s->target) s->target = child->target;
    if (!join) s->lastStart = at;
    double start = join ? s->lastStart : at;
    // The item's length covers the child's delay and its loops: a 0.5 s delay and three loops of 2
    // s take 6.5 s.
    InsertItem(*s, SeqItem{SeqItem::Kind::Child, child, start,
                           child->delay + child->duration * child->loops, nullptr});
}

}  // namespace

Sequence& Sequence::Append(const TweenHandle& child) {
    // Starts where the timeline currently ends. After an Append of 2 s and a Join of 3 s, the next
    // Append starts at 3 s.
    if (SeqSlot* s = FindSequence(id_)) AddChild(id_, child, s->duration, false);
    return *this;
}

Sequence& Sequence::Join(const TweenHandle& child) {
    AddChild(id_, child, 0, true);
    return *this;
}

Sequence& Sequence::Insert(float atTime, const TweenHandle& child) {
    AddChild(id_, child, SafeTime(atTime), false);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (SeqSlot* s = Buildable(id_)) s->duration += SafeTime(seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    SeqSlot* s = Buildable(id_);
    if (!s) return *this;
    double shift = SafeTime(seconds);
    for (SeqItem& it : s->items) it.start += shift;
    s->duration += shift;
    // Join must still line up with the last child, which has moved as well.
    s->lastStart += shift;
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (SeqSlot* s = Buildable(id_))
        InsertItem(*s, SeqItem{SeqItem::Kind::Callback, nullptr, s->duration, 0, std::move(fn)});
    return *this;
}

Sequence& Sequence::InsertCallback(float atTime, std::function<void()> fn) {
    if (SeqSlot* s = Buildable(id_))
        InsertItem(*s,
                   SeqItem{SeqItem::Kind::Callback, nullptr, SafeTime(atTime), 0, std::move(fn)});
    return *this;
}

}  // namespace engine
