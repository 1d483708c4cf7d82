#include "engine/time/Time.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace engine {

void Time::Reset() {
    deltaTime_ = unscaledDeltaTime_ = 0;
    time_ = unscaledTime_ = realTime_ = 0;
    lastRealNow_ = -1;
    frameCount_ = 0;
    timeScale_ = 1;
    targetFrameRate_ = 60;
    vSyncCount_ = 0;
    inFixedStep_ = false;
}

void Time::BeginFrame(double realNow) {
    double raw = lastRealNow_ < 0 ? 0.0 : realNow - lastRealNow_;
    lastRealNow_ = realNow;
    realTime_ = realNow;
    float capped = static_cast<float>(std::min(raw, static_cast<double>(MAX_FRAME_DELTA)));
    unscaledDeltaTime_ = capped;
    deltaTime_ = capped * timeScale_;
    unscaledTime_ += unscaledDeltaTime_;
    time_ += deltaTime_;
}

namespace {
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RealClock::RealClock() : start_(SteadySeconds()), frameStart_(start_) {}

double RealClock::Now() {
    return SteadySeconds() - start_;
}

void RealClock::EndFrame() {
    int fps = Time::TargetFrameRate();
    if (fps > 0) {
        double target = frameStart_ + 1.0 / fps;
        double now = SteadySeconds();
        if (now < target) std::this_thread::sleep_for(std::chrono::duration<double>(target - now));
    }
    frameStart_ = SteadySeconds();
}

}  // namespace engine
