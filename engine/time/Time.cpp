/*
 * Turns the clock's readings into per-frame deltas and running totals, and holds a paced loop to
 * the target frame rate by sleeping at the end of each frame.
 */
#include "engine/time/Time.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace engine {

void Time::Reset() {
    S() = State{};
}

void Time::BeginFrame(double realNow) {
    State& s = S();
    // A negative last reading marks the first frame, which gets a delta of 0.
    double raw = s.lastRealNow_ < 0 ? 0.0 : realNow - s.lastRealNow_;
    s.lastRealNow_ = realNow;
    s.realTime_ = realNow;
    // After a 2 second stall unscaled time moves on by 1/3 second, while realTime_ takes the full
    // 2.
    float capped = static_cast<float>(std::min(raw, static_cast<double>(MAX_FRAME_DELTA)));
    s.unscaledDeltaTime_ = capped;
    s.deltaTime_ = capped * s.timeScale_;
    s.unscaledTime_ += s.unscaledDeltaTime_;
    s.time_ += s.deltaTime_;
}

namespace {
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RealClock::RealClock(bool paced) : start_(SteadySeconds()), frameStart_(start_), paced_(paced) {}

double RealClock::Now() {
    return SteadySeconds() - start_;
}

void RealClock::EndFrame() {
    int fps = Time::TargetFrameRate();
    double before = SteadySeconds();
    if (paced_ && fps > 0) {
        double target = frameStart_ + 1.0 / fps;
        if (before < target)
            std::this_thread::sleep_for(std::chrono::duration<double>(target - before));
    }
    // Taken after the sleep, so a late frame is not made up by shortening the next.
    frameStart_ = SteadySeconds();
    lastWait_ = frameStart_ - before;
}

}  // namespace engine
