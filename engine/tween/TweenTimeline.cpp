/*
 * Works out where a player stands at a given time, then writes the values and fires the callbacks
 * that follow from it. Advance adds the frame's time and calls MoveTween or MoveSequence; Locate
 * turns the time into a loop and a place within it, and a sequence passes the movement on to its
 * children through MoveRange. Settle closes the step with OnComplete, deferred controls and the
 * kill. A move returns false once its guard finds the root gone, and the callers then stop at
 * once. Entry points expect a Processing to be held, as the slot may be released on the way.
 */
#include "engine/tween/TweenTimeline.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "engine/tween/TweenValues.h"

namespace engine::tweening {

namespace {

float EaseAt(const Core& c, double progress) {
    auto p = static_cast<float>(progress);
    return c.useCurve ? c.curve.Evaluate(p) : ApplyEase(c.ease, p);
}

struct Phase {
    bool beforeStart = false;  // still in the delay
    bool done = false;         // past the last loop
    int64_t loop = 0;
    double local = 0;  // time within the loop
};

// With delay 1, duration 2 and 3 loops, time 4.5 gives loop 1 and local 1.5. Time 7 is done, and
// is reported as the end of loop 2 rather than the start of a loop 3.
Phase Locate(const Core& c, double time) {
    Phase ph;
    if (time < c.delay - kEps) {
        ph.beforeStart = true;
        return ph;
    }
    double u = std::max(0.0, time - c.delay);
    double d = c.duration;
    // Avoids dividing by a duration near zero. A finite player is done at once; an endless one
    // stays at loop 0, and its caller counts a loop per move.
    if (d <= kEps) {
        ph.local = d;
        ph.done = c.loops >= 0;
        ph.loop = ph.done ? c.loops - 1 : 0;
        return ph;
    }
    // The tolerance lets a step just short of a boundary count as on it: with d 0.2 and u
    // 0.199995, k is 1. The slightly negative remainder is clamped to 0 below.
    double k = std::floor((u + kEps) / d);
    if (c.loops >= 0 && k >= c.loops) {
        ph.done = true;
        ph.loop = c.loops - 1;
        ph.local = d;
        return ph;
    }
    // Capped before the cast, because converting a double outside the integer's range is
    // undefined.
    ph.loop = static_cast<int64_t>(std::min(k, 1e15));
    ph.local = std::clamp(u - k * d, 0.0, d);
    return ph;
}

// Loops finished at this phase.
int64_t LoopsDone(const Core& c, const Phase& ph) {
    return ph.done ? c.loops : ph.loop;
}

void ApplyAt(TweenSlot& t, int64_t loop, double local) {
    double d = t.duration;
    double p = d > kEps ? local / d : 1.0;
    // Mirrored before easing, so an odd loop retraces the same curve backwards: 0.5 into a loop of
    // 2 gives 0.75.
    if (t.loopType == LoopType::Yoyo && loop % 2 == 1) p = 1.0 - p;
    float e = EaseAt(t, p);
    std::visit(
        [&](auto& tr) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(tr)>, std::monostate>) {
                auto [s, en] = t.loopType == LoopType::Incremental && loop > 0
                                   ? Shifted(tr.start, tr.end, loop)
                                   : std::pair{tr.start, tr.end};
                // The ends are written exactly, not as a lerp that may miss by a rounding.
                tr.set(e == 1.0f ? en : e == 0.0f ? s : Lerp(s, en, e));
            }
        },
        t.track);
}

// Fires the step callback once per loop finished since the last call (moving back: none).
bool CountLoops(Core& c, int64_t done, bool callbacks, const Guard& g) {
    // Silent or backward moves only record the count, which may go down.
    if (done <= c.completedLoops || !callbacks) {
        c.completedLoops = done;
        return true;
    }
    int64_t steps = std::min(done - c.completedLoops, kMaxLoopsPerMove);
    // Stored before firing, so the callbacks see the final count. Steps beyond the limit are
    // counted but not fired.
    c.completedLoops = done;
    for (int64_t i = 0; i < steps; ++i)
        if (!Fire(c.onStepComplete, g)) return false;
    return true;
}

}  // namespace

// Must run once per life, as a second run would add the start to a relative end again. The end is
// resolved before the speed, because the distance needs it: start 2, relative end 6 and speed 3
// give an end of 8 and a duration of 2.
void Capture(TweenSlot& t) {
    std::visit(
        [&](auto& tr) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(tr)>, std::monostate>) {
                if (!t.startFixed) tr.start = tr.get();
                if (t.relative) tr.end = Add(tr.start, tr.end);
                if (t.speedBased) {
                    double speed = t.duration;
                    t.duration = speed > 0 ? Distance(tr.start, tr.end) / speed : 0.0;
                }
            }
        },
        t.track);
    t.captured = true;
}

bool MoveTween(TweenSlot& t, double time, bool callbacks, const Guard& g) {
    t.elapsed = time;
    t.atEnd = false;
    Phase ph = Locate(t, time);
    if (ph.beforeStart) {
        if (t.captured) ApplyAt(t, 0, 0);  // moved back into the delay
        return true;
    }
    if (!t.captured) {
        Capture(t);
        // Located again, because Capture may have turned a speed into a different duration.
        ph = Locate(t, time);
    }
    // Locate keeps this case at loop 0, so without the explicit increment no step would ever be
    // counted.
    if (t.duration <= kEps && t.loops < 0) {  // endless and instant: one loop per move
        ApplyAt(t, 0, 0);
        if (callbacks && !Fire(t.onUpdate, g)) return false;
        return CountLoops(t, t.completedLoops + 1, callbacks, g);
    }
    ApplyAt(t, ph.loop, ph.local);
    t.atEnd = ph.done;
    // Fired after the value is written, so the callback sees the new state.
    if (callbacks && !Fire(t.onUpdate, g)) return false;
    return CountLoops(t, LoopsDone(t, ph), callbacks, g);
}

namespace {

bool MoveChild(Core& child, double time, bool callbacks, const Guard& g) {
    return child.isSequence ? MoveSequence(static_cast<SeqSlot&>(child), time, callbacks, g)
                            : MoveTween(static_cast<TweenSlot&>(child), time, callbacks, g);
}

double Snap(double x, double length) {
    x = std::clamp(x, 0.0, length);
    // Landing exactly on the end keeps rounding in b - st from leaving a child just short of it:
    // with length 2, 1.999995 becomes 2.
    if (x >= length - kEps) return length;
    if (x <= kEps) return 0;
    return x;
}

// Timeline position of a time within a loop: yoyo loops run backwards, then the timeline's
// own easing applies.
double PositionAt(const SeqSlot& s, int64_t pass, double local) {
    double d = s.duration;
    if (d <= kEps) return 0;
    // In an odd yoyo loop of duration 4, local 1 lies at position 3.
    double l = s.loopType == LoopType::Yoyo && pass % 2 == 1 ? d - local : local;
    // Skips the easing, which would round the position through float.
    if (!s.useCurve && s.ease == Ease::Linear) return l;
    return EaseAt(s, l / d) * d;
}

// Moves the playhead from a to b within one loop. Children are visited in timeline order
// going forward and in reverse going back; fresh includes what sits exactly at a.
bool MoveRange(SeqSlot& s, double a, double b, bool fresh, bool callbacks, const Guard& g) {
    // Taken from the positions and not from time, because an ease that overshoots can carry the
    // playhead back while time runs forward.
    bool forward = fresh || b >= a;
    size_t n = s.items.size();
    for (size_t j = 0; j < n; ++j) {
        SeqItem& it = s.items[forward ? j : n - 1 - j];
        double st = it.start;
        double en = it.start + it.length;
        if (it.kind == SeqItem::Kind::Callback) {
            // The starting point is excluded and the stopping point included, so a callback at 1
            // fires once when the playhead goes from 0 to 1 and then to 2.
            bool hit = forward ? (fresh || st > a + kEps) && st <= b + kEps
                               : st >= b - kEps && st < a - kEps;
            if (hit && callbacks && !Fire(it.callback, g)) return false;
            continue;
        }
        // A child crossed entirely in one step still counts as touched, and Snap puts it at its
        // end, or at its start when going back.
        bool touched =
            forward ? st <= b + kEps && (fresh || en > a + kEps) : en >= b - kEps && st < a - kEps;
        if (!touched || TargetGone(*it.child)) continue;
        if (!MoveChild(*it.child, Snap(b - st, it.length), callbacks, g)) return false;
        // Settle fires OnComplete for roots only, so a child's is fired here as the playhead
        // passes its end.
        if (forward && callbacks && en <= b + kEps && !Fire(it.child->onComplete, g)) return false;
    }
    return true;
}

bool MovePass(SeqSlot& s, double local, bool callbacks, const Guard& g) {
    // Both positions are needed before s.local is overwritten.
    double a = PositionAt(s, s.pass, s.local);
    double b = PositionAt(s, s.pass, local);
    bool fresh = s.passFresh && local >= s.local;
    s.passFresh = false;
    s.local = local;
    return MoveRange(s, a, b, fresh, callbacks, g);
}

// Between two loops of a restarting sequence the timeline rewinds to its start.
bool Rewind(SeqSlot& s, int64_t fromPass, double fromLocal, int64_t toPass, double toLocal,
            const Guard& g) {
    // A yoyo loop begins where the previous one ended, so there is nothing to rewind. Otherwise
    // the children are moved without callbacks from one edge of the timeline to the other.
    if (s.loopType == LoopType::Yoyo) return true;
    return MoveRange(s, PositionAt(s, fromPass, fromLocal), PositionAt(s, toPass, toLocal), false,
                     false, g);
}

}  // namespace

bool MoveSequence(SeqSlot& s, double time, bool callbacks, const Guard& g) {
    s.elapsed = time;
    s.atEnd = false;
    Phase to = Locate(s, time);
    if (to.beforeStart) {
        // The children already show the start state, or were never moved.
        if (!s.placed || (s.pass == 0 && s.local == 0)) return true;
        to = Phase{};  // moved back into the delay: the start state
    }
    if (!s.placed) {
        s.placed = true;
        s.pass = 0;
        s.local = 0;
        s.passFresh = true;
    }
    double d = s.duration;
    if (d <= kEps && s.loops < 0) {  // endless and instant: one loop per move
        s.passFresh = true;
        if (!MoveRange(s, 0, 0, true, callbacks, g)) return false;
        if (!CountLoops(s, s.completedLoops + 1, callbacks, g)) return false;
        return !callbacks || Fire(s.onUpdate, g);
    }
    bool forward = to.loop > s.pass || (to.loop == s.pass && to.local >= s.local);
    if (forward) {
        // Skips ahead so that at most 1000 loops are played: from pass 0 to loop 5000, playing
        // resumes at pass 4000.
        if (to.loop - s.pass > kMaxLoopsPerMove) {
            s.pass = to.loop - kMaxLoopsPerMove;
            s.local = 0;
            s.passFresh = s.loopType != LoopType::Yoyo;
        }
        // Each loop is played to its end before the next begins, which keeps callbacks in timeline
        // order across the boundary.
        while (s.pass < to.loop) {
            if (!MovePass(s, d, callbacks, g)) return false;
            int64_t finished = s.pass++;
            s.local = 0;
            if (!Rewind(s, finished, d, s.pass, 0, g)) return false;
            // A yoyo turn stays at the same position, so a callback sitting there must not fire a
            // second time.
            s.passFresh = s.loopType != LoopType::Yoyo;
            if (!CountLoops(s, std::max(s.completedLoops, finished + 1), callbacks, g))
                return false;
        }
        if (!MovePass(s, to.local, callbacks, g)) return false;
    } else {
        while (s.pass > to.loop) {
            if (!MovePass(s, 0, callbacks, g)) return false;
            int64_t left = s.pass--;
            s.local = d;
            if (!Rewind(s, left, 0, s.pass, d, g)) return false;
        }
        if (!MovePass(s, to.local, callbacks, g)) return false;
        // A silent rewind to the start undoes it: its first moment plays again.
        if (!callbacks && s.local == 0) s.passFresh = s.pass == 0 || s.loopType != LoopType::Yoyo;
    }
    s.atEnd = to.done;
    // Going forward the count never drops; going back it follows the playhead.
    if (!CountLoops(s, forward ? std::max(s.completedLoops, LoopsDone(s, to)) : LoopsDone(s, to),
                    callbacks, g))
        return false;
    return !callbacks || Fire(s.onUpdate, g);
}

namespace {

bool IsDone(const Core& c) {
    return c.loops >= 0 && c.atEnd;
}

// Moves a root to the end of its last loop (endless: of its current loop) with callbacks.
bool JumpToEnd(Core& c, const Guard& g) {
    if (!c.isSequence) {
        auto& t = static_cast<TweenSlot&>(c);
        // Needed before the end time is computed, since a speed-based duration is known only after
        // capture.
        if (!t.captured) Capture(t);
        if (t.loops >= 0)
            return MoveTween(t, std::max(t.elapsed, t.delay + t.duration * t.loops), true, g);
        Phase ph = Locate(t, std::max(t.elapsed, t.delay));
        ApplyAt(t, ph.loop, t.duration);
        if (!Fire(t.onUpdate, g)) return false;
        return CountLoops(t, t.completedLoops + 1, true, g);
    }
    auto& s = static_cast<SeqSlot&>(c);
    if (s.loops >= 0)
        return MoveSequence(s, std::max(s.elapsed, s.delay + s.duration * s.loops), true, g);
    // Leaves the delay first, so that the sequence is placed before the rest of its current loop
    // is played.
    if (!MoveSequence(s, std::max(s.elapsed, s.delay), true, g)) return false;
    if (!MovePass(s, s.duration, true, g)) return false;
    return CountLoops(s, s.completedLoops + 1, true, g);
}

// Shared tail of an update or a completion: OnComplete when done, then deferred controls.
void Settle(Core& c, const Guard& g, bool done) {
    if (done && !Fire(c.onComplete, g)) {
        g.DropIfGone();  // OnComplete destroyed the target (fade out, then destroy)
        return;
    }
    // Kept set during OnComplete, so a restart or completion requested there is deferred to the
    // lines below.
    c.busy = false;
    // A restart takes precedence over the kill, which lets a player restarted from its own
    // OnComplete live on.
    if (c.pendingRestart) {
        c.pendingRestart = c.pendingComplete = false;
        RestartCore(c, c.pendingRestartDelay);
        return;
    }
    if (c.pendingComplete && !done) {
        c.pendingComplete = false;
        c.busy = true;
        // The nested Settle gets done as true, so it cannot enter this branch again.
        if (JumpToEnd(c, g))
            Settle(c, g, true);
        else
            g.DropIfGone();
        return;
    }
    c.pendingComplete = false;
    if (done) KillCore(c, true);
}

}  // namespace

void RestartCore(Core& c, bool includeDelay) {
    if (TargetGone(c)) {
        KillCore(c, false);
        return;
    }
    Guard g(c);
    if (c.isSequence) {
        auto& s = static_cast<SeqSlot&>(c);
        // Moves the children back without callbacks; a sequence that was never placed has not
        // moved them.
        if (s.placed && !MoveSequence(s, 0, false, g)) return;
        s.pass = 0;
        s.local = 0;
        s.passFresh = true;
    } else {
        auto& t = static_cast<TweenSlot&>(c);
        // The captured ends are kept, so a restart replays from the first start value and does not
        // read the target again.
        if (t.captured) ApplyAt(t, 0, 0);
    }
    // Starting at the delay's end skips it.
    c.elapsed = includeDelay ? 0 : c.delay;
    c.atEnd = false;
    c.completedLoops = 0;
    c.paused = false;
}

void CompleteRoot(Core& c) {
    if (TargetGone(c)) {
        KillCore(c, false);
        return;
    }
    if (c.busy) {
        c.pendingComplete = true;
        return;
    }
    Guard g(c);
    // Set before any callback can run, so a nested completion only leaves a pending flag.
    c.busy = true;
    if (JumpToEnd(c, g))
        Settle(c, g, true);
    else
        g.DropIfGone();
}

void Advance(Core& c, double dt) {
    Guard g(c);
    c.busy = true;
    c.elapsed += dt;
    bool alive = c.isSequence ? MoveSequence(static_cast<SeqSlot&>(c), c.elapsed, true, g)
                              : MoveTween(static_cast<TweenSlot&>(c), c.elapsed, true, g);
    // After a failed move the root may be dead, so only the guard, which compares generations, may
    // touch it.
    if (alive)
        Settle(c, g, IsDone(c));
    else
        g.DropIfGone();
}

}  // namespace engine::tweening
