/*
 * Plays tweens and sequences. Both live in pooled slots and are reached through an index plus a
 * generation, so a handle to a finished one simply finds nothing. TweenManager::Update advances
 * the unpaused roots; Advance moves a root to its new time, which writes values, moves children
 * and fires callbacks, and Settle then completes, restarts or kills it. Callbacks may kill or
 * create tweens, so Guard is asked after those fired during a move, and Processing delays slot
 * reuse until the outermost call ends. Adding a child to a sequence takes it away from the roots
 * that Update advances.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Services.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// Times are accumulated in double; a step that lands within this of a boundary counts as on
// it, so a 0.2 s tween fed 12 float steps of 1/60 finishes on the 12th.
constexpr double kEps = 1e-5;
// Bounds the loops one update may run through (tiny endless loops after a long frame).
constexpr int64_t kMaxLoopsPerMove = 1000;

enum class SlotState : uint8_t { Free, Live, Dead };

// What tweens and sequences share.
struct Core {
    uint32_t index = 0;  // slot in its pool
    uint32_t generation = 1;
    SlotState state = SlotState::Free;
    bool isSequence = false;
    std::shared_ptr<ObjectCell> target;
    double delay = 0;
    // Seconds, except in a speed-based tween, where it holds units per second until Capture.
    double duration = 0;  // one loop
    int loops = 1;        // -1: endless
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool paused = false;
    bool nested = false;
    bool busy = false;  // its update or completion is running: controls are deferred
    // Controls requested while busy; Settle carries them out.
    bool pendingComplete = false;
    bool pendingRestart = false;
    bool pendingRestartDelay = true;
    Ease ease = Ease::Linear;
    bool useCurve = false;
    Curve curve;  // kept between lives so its storage is reused
    std::function<void()> onComplete, onKill, onUpdate, onStepComplete;
    double elapsed = 0;  // time played, delay included
    bool atEnd = false;  // the last move reached the end of the last loop
    int64_t completedLoops = 0;
    Core* parent = nullptr;

    // index and generation are left alone: Claim sets the index again, and a generation that
    // started over would let old handles match a new tween. curve stays too, with useCurve false
    // to keep it from being read.
    void ResetCore() {
        state = SlotState::Free;
        target.reset();
        delay = duration = elapsed = 0;
        atEnd = false;
        loops = 1;
        loopType = LoopType::Restart;
        unscaled = paused = nested = busy = false;
        pendingComplete = pendingRestart = false;
        pendingRestartDelay = true;
        ease = Ease::Linear;
        useCurve = false;
        onComplete = onKill = onUpdate = onStepComplete = nullptr;
        completedLoops = 0;
        parent = nullptr;
    }
};

struct TweenSlot : Core {
    // Holds the start and end values with their getter and setter; monostate means there is no
    // value to write, as in a delayed call.
    detail::AnyTrack track;
    bool startFixed = false;  // start given at creation or by From()
    bool captured = false;    // start read and end resolved
    // end is an offset from start until Capture or From resolves it.
    bool relative = false;
    bool speedBased = false;
    bool fromApplied = false;

    void Reset() {
        ResetCore();
        track = std::monostate{};
        startFixed = captured = relative = speedBased = fromApplied = false;
    }
};

// start is in the sequence's own time. length is a child's whole run, delay and loops included,
// and 0 for a callback. A raw child pointer is enough because slots do not move and a sequence
// kills its children when it dies.
struct SeqItem {
    enum class Kind : uint8_t { Child, Callback };
    Kind kind = Kind::Child;
    Core* child = nullptr;
    double start = 0;
    double length = 0;
    std::function<void()> callback;
};

struct SeqSlot : Core {
    std::vector<SeqItem> items;  // sorted by start, insertion order among equals
    double lastStart = 0;        // where Join puts the next child
    bool placed = false;         // has been moved at least once
    int64_t pass = 0;            // current loop
    double local = 0;            // time within the current loop
    bool passFresh = true;       // nothing of the current loop has been played yet

    void Reset() {
        ResetCore();
        items.clear();
        lastStart = local = 0;
        pass = 0;
        placed = false;
        passFresh = true;
    }
};

// Fixed-size chunks keep slots at stable addresses while the pool grows.
template <class Slot>
class Pool {
public:
    static constexpr uint32_t kChunk = 64;

    Slot& At(uint32_t i) { return chunks_[i / kChunk][i % kChunk]; }
    size_t Size() const { return chunks_.size() * kChunk; }
    size_t Requested() const { return requested_; }

    // Rounds up to whole chunks and does not shrink: 65 gives 128 slots. It also arms the growth
    // warning again; with a requested size of 0, growth is silent.
    void Reserve(size_t n) {
        requested_ = n;
        warned_ = false;
        while (Size() < n) AddChunk();
    }
    // Returns the index of a free slot, growing when none is left.
    uint32_t Acquire(const char* what) {
        if (free_.empty()) {
            if (requested_ > 0 && !warned_) {
                warned_ = true;
                Log::Warning("Tweens: more than " + std::to_string(Size()) + " " + what +
                             " alive; growing the pool");
            }
            AddChunk();
        }
        uint32_t i = free_.back();
        free_.pop_back();
        return i;
    }
    // Released slots are reused only after Flush, so code still running on them is safe.
    void Release(uint32_t i) { pending_.push_back(i); }
    // Must run when no code is still using a released slot, since Reset destroys its callbacks and
    // track. Reset also turns Dead into Free.
    void Flush() {
        for (uint32_t i : pending_) {
            At(i).Reset();
            free_.push_back(i);
        }
        pending_.clear();
    }
    template <class Fn>
    void ForEachLive(Fn&& fn) {
        for (size_t i = 0; i < Size(); ++i)
            if (At(static_cast<uint32_t>(i)).state == SlotState::Live)
                fn(At(static_cast<uint32_t>(i)), static_cast<uint32_t>(i));
    }

private:
    void AddChunk() {
        auto base = static_cast<uint32_t>(Size());
        chunks_.push_back(std::make_unique<Slot[]>(kChunk));
        free_.reserve(Size());
        pending_.reserve(Size());
        // Pushed from high to low so that back() hands out the lowest index first.
        for (uint32_t j = kChunk; j-- > 0;) free_.push_back(base + j);
    }

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> pending_;
    size_t requested_ = 0;
    bool warned_ = false;
};

struct State {
    Pool<TweenSlot> tweens;
    Pool<SeqSlot> sequences;
    std::vector<detail::PlayerId> roots;  // creation order; stale entries removed lazily
    // liveRoots counts roots that are still alive; staleRoots counts list entries whose root died
    // or became a child and that wait for CompactRoots.
    size_t liveRoots = 0;
    size_t staleRoots = 0;
    int depth = 0;  // nesting of code that may run callbacks
    bool updating = false;
    bool warnedReentrantUpdate = false;
    Ease defaultEase = Ease::OutQuad;
};

// Owned by the current World: tweens end with it.
State& S() {
    return WorldServices().Get<State>();
}

// Turns an id into its slot. A null result covers an empty id, an index beyond the pool, a
// finished tween and a slot that has been reused since.
Core* Find(const detail::PlayerId& id) {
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

// A player without a target is not tied to an object and cannot lose it. destroyRequested is
// enough on its own, so writes stop before object becomes null.
bool TargetGone(const Core& c) {
    return c.target && (!c.target->object || c.target->destroyRequested);
}

// erase_if keeps the remaining order but shifts entries, so this must not run while Update or
// ForEachRoot walks roots by index.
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

void KillCore(Core& c, bool fireOnKill);

// Tells whether the root being moved still exists after a callback.
struct Guard {
    // Watches the root instead of the tween itself, because a child lives and dies with its
    // sequence. The generation tells this life of the slot from a later one.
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

// Checks the root even when fn is empty, so a target that has gone is noticed here too. fn stays
// valid if it kills its own tween, because the slot is reset in Flush and not before.
bool Fire(const std::function<void()>& fn, const Guard& g) {
    if (fn) fn();
    return g.Alive();
}

void Warn(const std::string& text) {
    Log::Warning("Tweens: " + text);
}

// --- value arithmetic per tweened type

float Add(float a, float b) {
    return a + b;
}
Vec2 Add(Vec2 a, Vec2 b) {
    return a + b;
}
Vec3 Add(Vec3 a, Vec3 b) {
    return a + b;
}
Color Add(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
Quat Add(Quat a, Quat b) {
    return (b * a).Normalized();
}  // offset applied after the start

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * t;
}
Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
Color Lerp(Color a, Color b, float t) {
    return Color::Lerp(a, b, t);
}
// Unlike Quat::Slerp this does not clamp t, so overshooting eases overshoot rotations too.
Quat Lerp(Quat a, Quat b, float t) {
    float d = Quat::Dot(a, b);
    // q and -q are the same rotation; flipping b takes the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) approaches 0, so a normalized straight blend replaces
    // the division below.
    if (d > 0.9995f)
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
            .Normalized();
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float Distance(float a, float b) {
    return std::fabs(b - a);
}
float Distance(Vec2 a, Vec2 b) {
    return (b - a).Length();
}
float Distance(Vec3 a, Vec3 b) {
    return (b - a).Length();
}
float Distance(Color a, Color b) {
    float r = b.r - a.r, g = b.g - a.g, bl = b.b - a.b, al = b.a - a.a;
    return std::sqrt(r * r + g * g + bl * bl + al * al);
}
float Distance(Quat a, Quat b) {
    return Quat::Angle(a, b);
}

// Start and end of loop k of an incremental tween: each loop adds one more start -> end step.
template <class T>
std::pair<T, T> Shifted(const T& start, const T& end, int64_t k) {
    // From 0 to 10, loop 2 gets an offset of 20 and runs from 20 to 30.
    auto kf = static_cast<float>(k);
    T offset = (end - start) * kf;
    return {Add(start, offset), Add(end, offset)};
}
template <>
std::pair<Color, Color> Shifted(const Color& start, const Color& end, int64_t k) {
    auto kf = static_cast<float>(k);
    Color offset{(end.r - start.r) * kf, (end.g - start.g) * kf, (end.b - start.b) * kf,
                 (end.a - start.a) * kf};
    return {Add(start, offset), Add(end, offset)};
}
template <>
std::pair<Quat, Quat> Shifted(const Quat& start, const Quat& end, int64_t k) {
    // A rotation cannot be scaled like a vector, so the start -> end step is taken apart into axis
    // and angle, and the angle is multiplied by k. With a 90 degree step, loop 2 runs from 180 to
    // 270 degrees past the original start.
    Quat step = (end * start.Inverse()).Normalized();
    if (step.w < 0) step = {-step.x, -step.y, -step.z, -step.w};
    float half = std::acos(std::clamp(step.w, -1.0f, 1.0f));
    float s = std::sin(half);
    // Without a turn there is no axis to divide out, and repeating it changes nothing.
    if (s < 1e-6f) return {start, end};
    Vec3 axis{step.x / s, step.y / s, step.z / s};
    Quat power = Quat::AngleAxis(2.0f * half * RAD2DEG * static_cast<float>(k), axis);
    return {(power * start).Normalized(), (power * end).Normalized()};
}

// --- tweens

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

// Turns a time into a loop and a time within it. With delay 0.5, duration 2 and 3 loops, time 5
// gives u = 4.5, loop 2 and local 0.5. From 6.5 on it is done, reported as the end of loop 2
// rather than the start of loop 3, so a yoyo stops at the correct end.
Phase Locate(const Core& c, double time) {
    Phase ph;
    if (time < c.delay - kEps) {
        ph.beforeStart = true;
        return ph;
    }
    double u = std::max(0.0, time - c.delay);
    double d = c.duration;
    // Too short to divide by. Finite loops are finished at once; endless ones stay at loop 0, and
    // the move functions play them as one loop per move.
    if (d <= kEps) {
        ph.local = d;
        ph.done = c.loops >= 0;
        ph.loop = ph.done ? c.loops - 1 : 0;
        return ph;
    }
    double k = std::floor((u + kEps) / d);
    if (c.loops >= 0 && k >= c.loops) {
        ph.done = true;
        ph.loop = c.loops - 1;
        ph.local = d;
        return ph;
    }
    ph.loop = static_cast<int64_t>(std::min(k, 1e15));
    // kEps can push k one loop ahead of u, which leaves a tiny negative rest; the clamp makes it
    // 0.
    ph.local = std::clamp(u - k * d, 0.0, d);
    return ph;
}

// Loops finished at this phase.
int64_t LoopsDone(const Core& c, const Phase& ph) {
    return ph.done ? c.loops : ph.loop;
}

// Reads the start value and resolves relative and speed-based settings, once per life.
void Capture(TweenSlot& t) {
    std::visit(
        [&](auto& tr) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(tr)>, std::monostate>) {
                // Read on the first move past the delay, so the tween starts from the value the
                // property has then.
                if (!t.startFixed) tr.start = tr.get();
                if (t.relative) tr.end = Add(tr.start, tr.end);
                // Comes after relative, as the distance needs the final end. A distance of 10 at
                // speed 5 lasts 2 s; a speed of 0 makes the tween instant.
                if (t.speedBased) {
                    double speed = t.duration;
                    t.duration = speed > 0 ? Distance(tr.start, tr.end) / speed : 0.0;
                }
            }
        },
        t.track);
    t.captured = true;
}

void ApplyAt(TweenSlot& t, int64_t loop, double local) {
    double d = t.duration;
    double p = d > kEps ? local / d : 1.0;
    // Flipping before easing makes the way back retrace the way out.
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
    if (done <= c.completedLoops || !callbacks) {
        c.completedLoops = done;
        return true;
    }
    int64_t steps = std::min(done - c.completedLoops, kMaxLoopsPerMove);
    // Set to the full count before the callbacks, so one that reads it sees the final number.
    // Steps beyond the cap of 1000 are counted but not fired.
    c.completedLoops = done;
    for (int64_t i = 0; i < steps; ++i)
        if (!Fire(c.onStepComplete, g)) return false;
    return true;
}

// Moves a tween to a time (delay included). False when a callback killed the root.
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
        // Capture may have turned a speed into a duration, which moves the loop boundaries.
        ph = Locate(t, time);
    }
    if (t.duration <= kEps && t.loops < 0) {  // endless and instant: one loop per move
        ApplyAt(t, 0, 0);
        if (callbacks && !Fire(t.onUpdate, g)) return false;
        return CountLoops(t, t.completedLoops + 1, callbacks, g);
    }
    ApplyAt(t, ph.loop, ph.local);
    t.atEnd = ph.done;
    // OnUpdate comes before the step callbacks here; MoveSequence does it the other way round.
    if (callbacks && !Fire(t.onUpdate, g)) return false;
    return CountLoops(t, LoopsDone(t, ph), callbacks, g);
}

// --- sequences

bool MoveSequence(SeqSlot& s, double time, bool callbacks, const Guard& g);

bool MoveChild(Core& child, double time, bool callbacks, const Guard& g) {
    return child.isSequence ? MoveSequence(static_cast<SeqSlot&>(child), time, callbacks, g)
                            : MoveTween(static_cast<TweenSlot&>(child), time, callbacks, g);
}

// Puts a child exactly on its end when it is within kEps of it, so the child's Locate reports the
// finish in the same move in which the sequence passes it.
double Snap(double x, double length) {
    x = std::clamp(x, 0.0, length);
    if (x >= length - kEps) return length;
    if (x <= kEps) return 0;
    return x;
}

// Timeline position of a time within a loop: yoyo loops run backwards, then the timeline's
// own easing applies.
double PositionAt(const SeqSlot& s, int64_t pass, double local) {
    // In a 4 s yoyo timeline, pass 1 at local 1 is position 3; with InQuad that becomes 0.75 *
    // 0.75 * 4 = 2.25. An overshooting ease can give a position outside the timeline, which Snap
    // clamps for children.
    double d = s.duration;
    if (d <= kEps) return 0;
    double l = s.loopType == LoopType::Yoyo && pass % 2 == 1 ? d - local : local;
    if (!s.useCurve && s.ease == Ease::Linear) return l;
    return EaseAt(s, l / d) * d;
}

// Moves the playhead from a to b within one loop. Children are visited in timeline order
// going forward and in reverse going back; fresh includes what sits exactly at a.
bool MoveRange(SeqSlot& s, double a, double b, bool fresh, bool callbacks, const Guard& g) {
    bool forward = fresh || b >= a;
    size_t n = s.items.size();
    // n and the item references hold through callbacks, because placed is already set and
    // Buildable then refuses to change the items.
    for (size_t j = 0; j < n; ++j) {
        SeqItem& it = s.items[forward ? j : n - 1 - j];
        double st = it.start;
        double en = it.start + it.length;
        if (it.kind == SeqItem::Kind::Callback) {
            // The range leaves out a and takes in b, so successive moves hit a callback once: at
            // 1.0 it fires on 0.5 to 1.0 but not on 1.0 to 1.5. Going back from 1.5 to 1.0 hits it
            // again.
            bool hit = forward ? (fresh || st > a + kEps) && st <= b + kEps
                               : st >= b - kEps && st < a - kEps;
            if (hit && callbacks && !Fire(it.callback, g)) return false;
            continue;
        }
        // Children that ended by a or start after b are left alone, so of two tweens on one
        // property the finished one does not overwrite the running one.
        bool touched =
            forward ? st <= b + kEps && (fresh || en > a + kEps) : en >= b - kEps && st < a - kEps;
        if (!touched || TargetGone(*it.child)) continue;
        if (!MoveChild(*it.child, Snap(b - st, it.length), callbacks, g)) return false;
        // A child completes here and not through Settle, and it stays alive, since a later loop or
        // a restart needs it again.
        if (forward && callbacks && en <= b + kEps && !Fire(it.child->onComplete, g)) return false;
    }
    return true;
}

bool MovePass(SeqSlot& s, double local, bool callbacks, const Guard& g) {
    // Both positions are taken before s.local changes; overwriting it earlier would leave an empty
    // range.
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
    // The end of one yoyo loop is the same timeline position as the start of the next.
    if (s.loopType == LoopType::Yoyo) return true;
    // Going back visits children in reverse, so where several animate one property, the earliest
    // one's start value is written last.
    return MoveRange(s, PositionAt(s, fromPass, fromLocal), PositionAt(s, toPass, toLocal), false,
                     false, g);
}

bool MoveSequence(SeqSlot& s, double time, bool callbacks, const Guard& g) {
    s.elapsed = time;
    s.atEnd = false;
    Phase to = Locate(s, time);
    if (to.beforeStart) {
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
        // Skips loops beyond the cap without playing them, leaving 1000 full loops and the last
        // partial one.
        if (to.loop - s.pass > kMaxLoopsPerMove) {
            s.pass = to.loop - kMaxLoopsPerMove;
            s.local = 0;
            s.passFresh = s.loopType != LoopType::Yoyo;
        }
        // With restarting 2 s loops, going from 1.5 to 2.5 plays 1.5 to 2, rewinds silently to 0
        // and, after the loop, plays 0 to 0.5.
        while (s.pass < to.loop) {
            if (!MovePass(s, d, callbacks, g)) return false;
            int64_t finished = s.pass++;
            s.local = 0;
            if (!Rewind(s, finished, d, s.pass, 0, g)) return false;
            // A restarting loop plays items at time 0 again; a yoyo turn continues from a point
            // that has just been played.
            s.passFresh = s.loopType != LoopType::Yoyo;
            if (!CountLoops(s, std::max(s.completedLoops, finished + 1), callbacks, g))
                return false;
        }
        if (!MovePass(s, to.local, callbacks, g)) return false;
    } else {
        // The mirror image: play back to 0, then jump silently to the end of the loop before.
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
    if (!CountLoops(s, forward ? std::max(s.completedLoops, LoopsDone(s, to)) : LoopsDone(s, to),
                    callbacks, g))
        return false;
    return !callbacks || Fire(s.onUpdate, g);
}

// --- life and death

void ReleaseSlot(Core& c) {
    auto& st = S();
    c.state = SlotState::Dead;
    // Makes existing handles stale at once, while the slot's contents stay until Flush. On
    // overflow 0 is skipped, since Find treats it as an empty id.
    if (++c.generation == 0) c.generation = 1;
    if (c.isSequence)
        st.sequences.Release(c.index);
    else
        st.tweens.Release(c.index);
}

// Ends a tween or sequence and everything inside it. Only the outermost gets OnKill.
void KillCore(Core& c, bool fireOnKill) {
    if (c.state != SlotState::Live) return;
    auto& st = S();
    // A child already left these counts when it joined its sequence.
    if (!c.nested) {
        --st.liveRoots;
        ++st.staleRoots;
    }
    if (c.isSequence)
        for (SeqItem& it : static_cast<SeqSlot&>(c).items)
            if (it.child) KillCore(*it.child, false);
    // Released before the callback: inside OnKill the handle is already inactive, and a second
    // Kill finds nothing. The function itself lasts until Flush, so callers must hold a
    // Processing.
    ReleaseSlot(c);
    if (fireOnKill && c.onKill && !TargetGone(c)) c.onKill();
}

void RestartCore(Core& c, bool includeDelay) {
    if (TargetGone(c)) {
        KillCore(c, false);
        return;
    }
    Guard g(c);
    if (c.isSequence) {
        auto& s = static_cast<SeqSlot&>(c);
        // Moves back without callbacks, so children that have played return to their start values.
        if (s.placed && !MoveSequence(s, 0, false, g)) return;
        s.pass = 0;
        s.local = 0;
        s.passFresh = true;
    } else {
        auto& t = static_cast<TweenSlot&>(c);
        // captured stays set: the replay uses the start value from the first run rather than the
        // current one.
        if (t.captured) ApplyAt(t, 0, 0);
    }
    c.elapsed = includeDelay ? 0 : c.delay;
    c.atEnd = false;
    c.completedLoops = 0;
    c.paused = false;
}

bool IsDone(const Core& c) {
    return c.loops >= 0 && c.atEnd;
}

// Moves a root to the end of its last loop (endless: of its current loop) with callbacks.
bool JumpToEnd(Core& c, const Guard& g) {
    if (!c.isSequence) {
        auto& t = static_cast<TweenSlot&>(c);
        // A speed-based tween still in its delay has no duration in seconds yet, and the end time
        // below needs one.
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
    // First gets past the delay and places the sequence, then plays out the rest of the current
    // loop.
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
    // Must be cleared before a return that leaves the tween alive, or later Restart and Complete
    // calls would stay pending.
    c.busy = false;
    // Restart wins over both completion and the kill below, so calling Restart in OnComplete
    // replays the tween.
    if (c.pendingRestart) {
        c.pendingRestart = c.pendingComplete = false;
        RestartCore(c, c.pendingRestartDelay);
        return;
    }
    // The nested Settle gets done = true and so cannot come back into this branch.
    if (c.pendingComplete && !done) {
        c.pendingComplete = false;
        c.busy = true;
        if (JumpToEnd(c, g))
            Settle(c, g, true);
        else
            g.DropIfGone();
        return;
    }
    c.pendingComplete = false;
    if (done) KillCore(c, true);
}

void CompleteRoot(Core& c) {
    if (TargetGone(c)) {
        KillCore(c, false);
        return;
    }
    // Called from one of its own callbacks: jumping now would re-enter the move in progress, so
    // Settle does it afterwards.
    if (c.busy) {
        c.pendingComplete = true;
        return;
    }
    Guard g(c);
    c.busy = true;
    if (JumpToEnd(c, g))
        Settle(c, g, true);
    else
        g.DropIfGone();
}

void Advance(Core& c, double dt) {
    Guard g(c);
    // From here until Settle, Restart and Complete calls from a callback are queued. A plain Kill
    // takes effect at once and shows up as a false result from the move.
    c.busy = true;
    c.elapsed += dt;
    bool alive = c.isSequence ? MoveSequence(static_cast<SeqSlot&>(c), c.elapsed, true, g)
                              : MoveTween(static_cast<TweenSlot&>(c), c.elapsed, true, g);
    if (alive)
        Settle(c, g, IsDone(c));
    else
        g.DropIfGone();
}

double SafeTime(float seconds) {
    // The comparison is false for NaN, so NaN, infinite and negative times become 0.
    return seconds > 0 && std::isfinite(seconds) ? seconds : 0.0;
}

void AddRoot(const detail::PlayerId& id) {
    auto& st = S();
    // Drops stale entries just when the vector would have to grow. Inside callbacks this is
    // skipped, as a loop may be walking roots.
    if (st.depth == 0 && st.roots.size() == st.roots.capacity()) CompactRoots();
    st.roots.push_back(id);
    ++st.liveRoots;
}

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
Core* Configurable(const detail::PlayerId& id) {
    Core* c = Find(id);
    if (c && c->nested) {
        Warn("ignored a change to a tween inside a sequence; set it up before adding it");
        return nullptr;
    }
    return c;
}

TweenSlot* ConfigurableTween(const detail::PlayerId& id) {
    Core* c = id.sequence ? nullptr : Configurable(id);
    return static_cast<TweenSlot*>(c);
}

// Control calls act on roots only.
Core* Controllable(const detail::PlayerId& id) {
    Core* c = Find(id);
    if (c && c->nested) {
        Warn("a tween inside a sequence is controlled through its sequence");
        return nullptr;
    }
    return c;
}

}  // namespace

// --- creation

namespace detail {

PlayerId NewTween(const Object* target, AnyTrack track, float duration, bool hasStart) {
    auto& st = S();
    PlayerId id;
    TweenSlot& t = Claim(st.tweens, "tweens", id, target);
    t.duration = SafeTime(duration);
    t.ease = st.defaultEase;
    t.track = std::move(track);
    // Capture then keeps the given start instead of reading the property.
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

Sequence Sequence::Create(const Object* target) {
    return Sequence(detail::NewSequence(target));
}

Tween Tweens::DelayedCall(const Object* target, float seconds, std::function<void()> fn) {
    // An empty track makes this a plain timer: nothing is written, and fn runs as OnComplete after
    // the given seconds. Destroying the target cancels it.
    return Tween(detail::NewTween(target, std::monostate{}, seconds, true))
        .SetEase(Ease::Linear)
        .OnComplete(std::move(fn));
}

// --- handle queries and control

bool TweenHandle::IsActive() const {
    return Find(id_) != nullptr;
}

bool TweenHandle::IsPlaying() const {
    Core* c = Find(id_);
    // A child's pause state is that of its root. A tween waiting in its delay counts as playing.
    return c && !RootOf(c)->paused;
}

bool TweenHandle::IsPaused() const {
    Core* c = Find(id_);
    return c && RootOf(c)->paused;
}

void TweenHandle::Kill(bool complete) {
    Core* c = Controllable(id_);
    if (!c) return;
    // Keeps the slot intact while OnKill or the completion callbacks run on it.
    Processing p;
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
    // A restart in the middle of a move would be overwritten when that move goes on.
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
    // One loop without the delay. With loops the delay is included: 0.5 + 2 * 3 = 6.5 s.
    if (!includeLoops) return static_cast<float>(c->duration);
    if (c->loops < 0) return std::numeric_limits<float>::infinity();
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
    // 0 becomes 1, and a negative count becomes -1, the value for endless.
    c->loops = loops < 0 ? -1 : std::max(loops, 1);
    c->loopType = type;
    // A sequence has no start and end value that could be offset per loop.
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
    // Evaluate returns 0 for an empty curve, which would hold the tween at its start value.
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
    // From has already turned the offset into absolute values, so setting relative again would
    // apply it a second time.
    if (t && !t->captured && !t->fromApplied) t->relative = relative;
    return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
    TweenSlot* t = ConfigurableTween(id_);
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
                // Swaps the direction and writes the new start at once, not after the delay. With
                // a current value of 5 and a given 2 it runs from 2 to 5, or from 7 to 5 when
                // relative.
                auto current = t->startFixed ? tr.start : tr.get();
                tr.start = t->relative ? Add(current, tr.end) : tr.end;
                tr.end = current;
                tr.set(tr.start);
            }
        },
        t->track);
    if (gone) return *this;
    // Keeps Capture from reading the start again or adding it to the end.
    t->startFixed = true;
    t->relative = false;
    t->fromApplied = true;
    return *this;
}

// --- sequence building

namespace {

// A sequence that may still be built: exists, is not nested and has not started.
SeqSlot* Buildable(const detail::PlayerId& id) {
    SeqSlot* s = FindSequence(id);
    if (!s) return nullptr;
    // Playback relies on fixed items, and a parent has already stored this sequence's length.
    if (s->nested || s->placed) {
        Warn("a sequence cannot change once it has started or is inside another sequence");
        return nullptr;
    }
    return s;
}

void InsertItem(SeqSlot& s, SeqItem item) {
    auto pos = std::upper_bound(s.items.begin(), s.items.end(), item.start,
                                [](double t, const SeqItem& it) { return t < it.start; });
    // Grows but does not shrink, so a child inserted in the middle leaves a trailing interval in
    // place.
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
    if (started || child->elapsed > 0) {
        Warn("a tween that already started cannot be added to a sequence");
        return;
    }
    if (child->loops < 0) {
        Warn("endless loops inside a sequence play once");
        child->loops = 1;
    }
    // The item's length is fixed now, while a speed would become seconds only in Capture.
    if (!child->isSequence && static_cast<TweenSlot*>(child)->speedBased) {
        Warn("speed-based timing is ignored inside a sequence");
        static_cast<TweenSlot*>(child)->speedBased = false;
    }
    child->nested = true;
    child->parent = s;
    child->paused = false;
    auto& st = S();
    // The entry in roots stays until compaction; Update skips it because nested is set.
    --st.liveRoots;
    ++st.staleRoots;
    // A sequence without a target takes that of the first child that has one, and ends when that
    // object goes.
    if (!s->target) s->target = child->target;
    if (!join) s->lastStart = at;
    double start = join ? s->lastStart : at;
    InsertItem(*s, SeqItem{SeqItem::Kind::Child, child, start,
                           child->delay + child->duration * child->loops, nullptr});
}

}  // namespace

Sequence& Sequence::Append(const TweenHandle& child) {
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
    // Extends the duration without adding an item, so the gap precedes whatever is appended next
    // or remains as a pause at the end.
    if (SeqSlot* s = Buildable(id_)) s->duration += SafeTime(seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    SeqSlot* s = Buildable(id_);
    if (!s) return *this;
    double shift = SafeTime(seconds);
    for (SeqItem& it : s->items) it.start += shift;
    s->duration += shift;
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

// --- target-wide control

namespace {

// Applies fn to every root bound to target (all roots when target is null and all is set).
template <class Fn>
int ForEachRoot(const ObjectCell* cell, bool all, Fn&& fn) {
    auto& st = S();
    int count = 0;
    // The bound is fixed up front and ids are copied: callbacks may append roots, which can move
    // the vector's storage, and tweens created that way are not visited.
    size_t n = st.roots.size();
    for (size_t i = 0; i < n; ++i) {
        detail::PlayerId id = st.roots[i];
        Core* c = Find(id);
        if (!c || c->nested || (!all && c->target.get() != cell)) continue;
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
    // A null cell would match the tweens that have no target.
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
    // A nested pass would advance roots that are in the middle of their own move.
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
        // Roots created by callbacks start with the next update.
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
        // Cleared before p is destroyed, since FlushReleased compacts the roots only when no
        // update is running.
        st.updating = false;
    }
}

void TweenManager::Clear() {
    auto& st = S();
    Processing p;
    // Tweens go first, children included; the sequences then find theirs dead already. OnKill is
    // not fired.
    st.tweens.ForEachLive([](TweenSlot& t, uint32_t) { KillCore(t, false); });
    st.sequences.ForEachLive([](SeqSlot& s, uint32_t) { KillCore(s, false); });
    // Depth 1 is this call's own Processing. Deeper means an outer loop may be indexing roots, so
    // the entries are left for CompactRoots.
    if (st.depth == 1) {
        st.roots.clear();
        st.staleRoots = 0;
    }
}

size_t TweenManager::ActiveCount() const {
    // Children of sequences are not counted; paused roots are.
    return S().liveRoots;
}

void TweenManager::SetDefaultEase(Ease ease) {
    S().defaultEase = ease;
}
Ease TweenManager::DefaultEase() const {
    return S().defaultEase;
}

}  // namespace engine
