#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/tween/Curve.h"
#include "engine/tween/Ease.h"

// Tweens animate one value from a start to an end over a duration; sequences are timelines of
// tweens, intervals and callbacks. Both are driven by TweenManager::Update, once per frame.
//
//   Tweens::To(this, [&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 0.25f)
//       .SetEase(Ease::Linear).SetUnscaled().OnComplete([] { ... });
//
// A tween's start value is read when it starts (after its delay, or when its sequence reaches
// it). Handles are small values that stay safe to use after the tween is gone: they then
// report inactive and ignore every call.
//
// Targets: a tween or sequence may be bound to an Object. When the object is destroyed the
// tween is dropped at its next update without calling its setter or any callback again.
// Tweens::Kill(target) stops everything bound to it.

namespace engine {

enum class LoopType {
    Restart,      // every loop runs start -> end
    Yoyo,         // odd loops run back end -> start
    Incremental,  // every loop continues from where the previous ended (tweens only)
};

namespace detail {

struct PlayerId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: the null handle
    bool sequence = false;
};

template <class T>
struct Track {
    std::function<T()> get;
    std::function<void(const T&)> set;
    T start{};
    T end{};
};

using AnyTrack =
    std::variant<std::monostate, Track<float>, Track<Vec2>, Track<Vec3>, Track<Quat>, Track<Color>>;

template <class T>
inline constexpr bool kTweenable =
    std::is_same_v<T, float> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
    std::is_same_v<T, Quat> || std::is_same_v<T, Color>;

// hasStart: the track's start is fixed now instead of read when the tween starts.
PlayerId NewTween(const Object* target, AnyTrack track, float duration, bool hasStart);
PlayerId NewSequence(const Object* target);

}  // namespace detail

template <class T>
using TweenGetter = std::function<T()>;
template <class T>
using TweenSetter = std::function<void(const T&)>;

// What tweens and sequences share: state queries and control. Every call on a handle whose
// tween is gone does nothing. A tween or sequence inside a sequence is driven by that
// sequence only: its control calls and setters are ignored.
class TweenHandle {
public:
    bool IsActive() const;   // exists: not finished, not killed, not dropped
    bool IsPlaying() const;  // active and not paused (inside a sequence: the sequence's state)
    bool IsPaused() const;
    bool IsSequence() const { return id_.sequence; }
    void Kill(bool complete = false);  // complete: jump to the end and run OnComplete first
    void Pause();
    void Play();
    void Complete();  // jump to the end, run OnComplete, finish
    // Back to the start values; plays again even if paused. Finished tweens stay finished.
    void Restart(bool includeDelay = true);
    // One loop, or with includeLoops delay + all loops (infinity for endless loops).
    float Duration(bool includeLoops = false) const;
    float Elapsed() const;  // time played, delay included
    int CompletedLoops() const;
    bool operator==(const TweenHandle& o) const {
        return id_.index == o.id_.index && id_.generation == o.id_.generation &&
               id_.sequence == o.id_.sequence;
    }
    const detail::PlayerId& Id() const { return id_; }

protected:
    TweenHandle() = default;
    explicit TweenHandle(detail::PlayerId id) : id_(id) {}
    void SetDelayImpl(float seconds);
    void SetLoopsImpl(int loops, LoopType type);
    void SetUnscaledImpl(bool unscaled);
    void SetEaseImpl(Ease ease);
    void SetEaseImpl(const Curve& curve);
    void SetTargetImpl(const Object* target);
    enum class Callback { Complete, Kill, Update, StepComplete };
    void SetCallbackImpl(Callback which, std::function<void()> fn);

    detail::PlayerId id_;
};

// Chainable setters shared by Tween and Sequence. Set a tween up before it first updates.
template <class Self>
class ChainableTween : public TweenHandle {
public:
    Self& SetDelay(float seconds) {
        SetDelayImpl(seconds);
        return self();
    }
    // loops: how many times to play (-1: endless).
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        SetLoopsImpl(loops, type);
        return self();
    }
    // Driven by unscaled (real) time, unaffected by the time scale.
    Self& SetUnscaled(bool unscaled = true) {
        SetUnscaledImpl(unscaled);
        return self();
    }
    Self& SetEase(Ease ease) {
        SetEaseImpl(ease);
        return self();
    }
    // The curve is copied and read on [0, 1].
    Self& SetEase(const Curve& curve) {
        SetEaseImpl(curve);
        return self();
    }
    Self& SetTarget(const Object* target) {
        SetTargetImpl(target);
        return self();
    }
    // After the last loop (never for endless loops unless completed by hand).
    Self& OnComplete(std::function<void()> fn) { return On(Callback::Complete, std::move(fn)); }
    // Whenever it stops existing: finished or killed (not when dropped for a destroyed target).
    Self& OnKill(std::function<void()> fn) { return On(Callback::Kill, std::move(fn)); }
    // After every update that moved it.
    Self& OnUpdate(std::function<void()> fn) { return On(Callback::Update, std::move(fn)); }
    // After every loop, the last one included.
    Self& OnStepComplete(std::function<void()> fn) {
        return On(Callback::StepComplete, std::move(fn));
    }

protected:
    using TweenHandle::TweenHandle;

private:
    Self& self() { return static_cast<Self&>(*this); }
    Self& On(Callback which, std::function<void()> fn) {
        SetCallbackImpl(which, std::move(fn));
        return self();
    }
};

class Tween : public ChainableTween<Tween> {
public:
    Tween() = default;  // the null handle

    // Untargeted tween of a value reached through getter and setter. T is float, Vec2, Vec3,
    // Quat (slerped) or Color; it is deduced from end.
    template <class T>
    static Tween To(std::type_identity_t<TweenGetter<T>> getter,
                    std::type_identity_t<TweenSetter<T>> setter, T end, float duration);

    // end is an offset added to the start value (for rotations: applied after the start).
    Tween& SetRelative(bool relative = true);
    // The duration given at creation is a speed in units (degrees for rotations) per second.
    // Ignored inside sequences.
    Tween& SetSpeedBased(bool speedBased = true);
    // Plays from the end value to the current one; sets the end value at once.
    Tween& From();

private:
    friend class Tweens;
    friend class Sequence;
    explicit Tween(detail::PlayerId id) : ChainableTween(id) {}
};

// A timeline of tweens, nested sequences, intervals and callbacks. Its tweens are driven by
// the sequence only. Build it before its first update. A sequence without a target takes the
// target of the first tween or sequence added to it. Default easing of the timeline: Linear.
class Sequence : public ChainableTween<Sequence> {
public:
    Sequence() = default;  // the null handle
    static Sequence Create(const Object* target = nullptr);

    // At the end of the timeline.
    Sequence& Append(const TweenHandle& child);
    // Together with the last appended, joined or inserted child.
    Sequence& Join(const TweenHandle& child);
    Sequence& Insert(float atTime, const TweenHandle& child);
    Sequence& AppendInterval(float seconds);
    // Moves everything later by seconds.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atTime, std::function<void()> fn);

private:
    explicit Sequence(detail::PlayerId id) : ChainableTween(id) {}
};

// Creation and target-wide control.
class Tweens {
public:
    template <class T>
    static Tween To(const Object* target, std::type_identity_t<TweenGetter<T>> getter,
                    std::type_identity_t<TweenSetter<T>> setter, T end, float duration) {
        static_assert(detail::kTweenable<T>,
                      "tweened values are float, Vec2, Vec3, Quat or Color (write 1.0f, not 1)");
        detail::Track<T> track;
        track.get = std::move(getter);
        track.set = std::move(setter);
        track.end = end;
        return Tween(detail::NewTween(target, std::move(track), duration, false));
    }

    // From a given start value; no getter needed.
    template <class T>
    static Tween FromTo(const Object* target, std::type_identity_t<TweenSetter<T>> setter, T from,
                        T to, float duration) {
        static_assert(detail::kTweenable<T>,
                      "tweened values are float, Vec2, Vec3, Quat or Color (write 1.0f, not 1)");
        detail::Track<T> track;
        track.get = [from] { return from; };
        track.set = std::move(setter);
        track.start = from;
        track.end = to;
        return Tween(detail::NewTween(target, std::move(track), duration, true));
    }

    // Calls fn once after seconds (a tween without a value).
    static Tween DelayedCall(const Object* target, float seconds, std::function<void()> fn);

    // Kills every tween and sequence bound to target (not those inside sequences); with
    // complete, each first jumps to its end and runs OnComplete. Returns how many.
    static int Kill(const Object* target, bool complete = false);
    static int KillAll(bool complete = false);
    static bool IsTweening(const Object* target);
};

template <class T>
Tween Tween::To(std::type_identity_t<TweenGetter<T>> getter,
                std::type_identity_t<TweenSetter<T>> setter, T end, float duration) {
    return Tweens::To<T>(nullptr, std::move(getter), std::move(setter), end, duration);
}

// Owner of every tween and sequence. Main thread only.
class TweenManager {
public:
    static TweenManager& Get();

    // Preallocates room so that creating and updating this many does not allocate per frame
    // (callbacks with large captures may still allocate when set). More is allowed: the
    // storage grows, with one warning.
    void SetCapacity(size_t tweens, size_t sequences);
    size_t TweenCapacity() const;
    size_t SequenceCapacity() const;

    // Advances every tween and sequence by its own delta. Those created during this call
    // start advancing in the next call.
    void Update(float scaledDt, float unscaledDt);

    // Forgets everything without calling any callback (tests, full resets).
    void Clear();
    // Tweens and sequences that are not inside a sequence and still exist.
    size_t ActiveCount() const;

    // Easing of tweens created from now on (sequences default to Linear).
    void SetDefaultEase(Ease ease);
    Ease DefaultEase() const;

private:
    TweenManager() = default;
};

}  // namespace engine
