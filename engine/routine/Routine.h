#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

class Component;

// What a suspended routine waits for. Shared by a routine and the routines it awaits.
struct RoutineWait {
    enum class Kind { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, Until, Child };
    Kind kind = Kind::None;
    double until = 0;                 // deadline for the timed waits
    std::function<bool()> predicate;  // Until
    std::coroutine_handle<> leaf;     // innermost frame to resume
    bool finished = false;
    int64_t setFrame = -1;  // frame in which the wait began; never resumed in that frame
};

// A C++20 coroutine run by the frame loop on behalf of a component:
//   Routine Blink() { while (true) { co_await Seconds(0.5f); ... } }
//   StartRoutine(Blink());
// A routine may co_await another Routine; the outer one resumes when the inner ends.
class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineWait> wait;
        std::coroutine_handle<> continuation;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) {
                    p.wait->leaf = p.continuation;
                    p.wait->kind = RoutineWait::Kind::None;
                    return p.continuation;
                }
                p.wait->finished = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() {
        auto h = handle_;
        handle_ = {};
        return h;
    }

    // Awaiting a routine runs it inline until its first suspension.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
        auto& pp = parent.promise();
        handle_.promise().wait = pp.wait;
        handle_.promise().continuation = parent;
        pp.wait->leaf = handle_;
        pp.wait->kind = RoutineWait::Kind::Child;
        return handle_;
    }
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

namespace routine_detail {
int64_t CurrentFrame();
template <RoutineWait::Kind K>
struct SimpleAwait {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait->kind = K;
        h.promise().wait->leaf = h;
        h.promise().wait->setFrame = CurrentFrame();
    }
    void await_resume() const noexcept {}
};
struct TimedAwait {
    RoutineWait::Kind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct UntilAwait {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait->kind = RoutineWait::Kind::Until;
        h.promise().wait->predicate = std::move(predicate);
        h.promise().wait->leaf = h;
        h.promise().wait->setFrame = CurrentFrame();
    }
    void await_resume() const noexcept {}
};
}  // namespace routine_detail

// Resume in the next frame, after the frame hooks.
inline routine_detail::SimpleAwait<RoutineWait::Kind::NextFrame> NextFrame() {
    return {};
}
// Resume at the end of this frame, after drawing.
inline routine_detail::SimpleAwait<RoutineWait::Kind::EndOfFrame> EndOfFrame() {
    return {};
}
// Game time (scaled by the time scale).
inline routine_detail::TimedAwait Seconds(double s) {
    return {RoutineWait::Kind::GameSeconds, s};
}
// Uncapped monotonic real time; ignores the time scale.
inline routine_detail::TimedAwait RealSeconds(double s) {
    return {RoutineWait::Kind::RealSeconds, s};
}
// Resume in the first frame (after the frame hooks) in which the predicate holds.
inline routine_detail::UntilAwait Until(std::function<bool()> predicate) {
    return {std::move(predicate)};
}

using RoutineHandle = uint64_t;

// Runs every started routine in start order. Owned by the frame loop.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Component* owner);
    bool IsRunning(RoutineHandle handle) const;
    // Resumes the routines whose wait (other than end of frame) is over.
    void RunFrameWaits();
    void RunEndOfFrame();
    size_t Count() const;
    void Clear();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
