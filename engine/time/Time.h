#pragma once

#include <cstdint>

#include "engine/core/Services.h"

namespace engine {

// The frame clock everyone reads. Written only by the frame loop.
class Time {
public:
    static constexpr float FIXED_DELTA_TIME = 0.02f;  // 50 Hz physics step
    static constexpr float MAX_FRAME_DELTA = 1.0f / 3.0f;

    static float DeltaTime() { return S().deltaTime_; }  // scaled, this frame
    static float UnscaledDeltaTime() { return S().unscaledDeltaTime_; }
    static double TimeSinceStart() { return S().time_; }  // scaled
    static double UnscaledTimeSinceStart() { return S().unscaledTime_; }
    // Uncapped monotonic seconds since start: what real-time waits measure.
    static double RealTimeSinceStartup() { return S().realTime_; }
    static int64_t FrameCount() { return S().frameCount_; }
    static bool InFixedStep() { return S().inFixedStep_; }

    static float TimeScale() { return S().timeScale_; }
    static void SetTimeScale(float s) { S().timeScale_ = s < 0 ? 0 : s; }
    static int TargetFrameRate() { return S().targetFrameRate_; }
    static void SetTargetFrameRate(int fps) { S().targetFrameRate_ = fps; }
    static int VSyncCount() { return S().vSyncCount_; }
    static void SetVSyncCount(int n) { S().vSyncCount_ = n; }

    // Frame loop only.
    static void Reset();
    static void BeginFrame(double realNow);
    static void EndFrame() { ++S().frameCount_; }
    static void SetInFixedStep(bool on) { S().inFixedStep_ = on; }

private:
    // Owned by the current World: a new World starts at frame 0.
    struct State {
        float deltaTime_ = 0;
        float unscaledDeltaTime_ = 0;
        double time_ = 0;
        double unscaledTime_ = 0;
        double realTime_ = 0;
        double lastRealNow_ = -1;
        int64_t frameCount_ = 0;
        float timeScale_ = 1;
        int targetFrameRate_ = 60;
        int vSyncCount_ = 0;
        bool inFixedStep_ = false;
    };
    static State& S() { return WorldServices().Get<State>(); }
};

// Source of "now" for the frame loop: real on the desktop, virtual when headless.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the clock started.
    virtual double Now() = 0;
    // Called once per frame after drawing; paces the loop.
    virtual void EndFrame() = 0;
    // Moves the clock on to `seconds` when it is behind (a wait that cost game time too);
    // a real clock has already lived through it.
    virtual void AdvanceTo(double seconds) { (void)seconds; }
    // Seconds the last EndFrame spent waiting for the frame's time to come.
    virtual double LastWaitSeconds() const { return 0; }
};

class RealClock : public Clock {
public:
    // Not paced where the platform calls each frame at the display's rate (a browser page):
    // waiting there only holds the page's thread.
    explicit RealClock(bool paced = true);
    double Now() override;
    void EndFrame() override;  // sleeps to the target frame rate
    double LastWaitSeconds() const override { return lastWait_; }

private:
    double start_;
    double frameStart_;
    double lastWait_ = 0;
    bool paced_;
};

// Exactly 1/fps per frame, independent of the machine.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(int fps) : step_(1.0 / (fps > 0 ? fps : 60)) {}
    double Now() override { return now_; }
    void EndFrame() override { now_ += step_; }
    void AdvanceTo(double seconds) override {
        if (seconds > now_) now_ = seconds;
    }
    double Step() const { return step_; }

private:
    double step_;
    double now_ = 0;
};

}  // namespace engine
