#pragma once

#include <cstdint>

namespace engine {

// The frame clock everyone reads. Written only by the frame loop.
class Time {
public:
    static constexpr float FIXED_DELTA_TIME = 0.02f;  // 50 Hz physics step
    static constexpr float MAX_FRAME_DELTA = 1.0f / 3.0f;

    static float DeltaTime() { return deltaTime_; }  // scaled, this frame
    static float UnscaledDeltaTime() { return unscaledDeltaTime_; }
    static double TimeSinceStart() { return time_; }  // scaled
    static double UnscaledTimeSinceStart() { return unscaledTime_; }
    // Uncapped monotonic seconds since start: what real-time waits measure.
    static double RealTimeSinceStartup() { return realTime_; }
    static int64_t FrameCount() { return frameCount_; }
    static bool InFixedStep() { return inFixedStep_; }

    static float TimeScale() { return timeScale_; }
    static void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    static int TargetFrameRate() { return targetFrameRate_; }
    static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    static int VSyncCount() { return vSyncCount_; }
    static void SetVSyncCount(int n) { vSyncCount_ = n; }

    // Frame loop only.
    static void Reset();
    static void BeginFrame(double realNow);
    static void EndFrame() { ++frameCount_; }
    static void SetInFixedStep(bool on) { inFixedStep_ = on; }

private:
    static inline float deltaTime_ = 0;
    static inline float unscaledDeltaTime_ = 0;
    static inline double time_ = 0;
    static inline double unscaledTime_ = 0;
    static inline double realTime_ = 0;
    static inline double lastRealNow_ = -1;
    static inline int64_t frameCount_ = 0;
    static inline float timeScale_ = 1;
    static inline int targetFrameRate_ = 60;
    static inline int vSyncCount_ = 0;
    static inline bool inFixedStep_ = false;
};

// Source of "now" for the frame loop: real on the desktop, virtual when headless.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the clock started.
    virtual double Now() = 0;
    // Called once per frame after drawing; paces the loop.
    virtual void EndFrame() = 0;
};

class RealClock : public Clock {
public:
    RealClock();
    double Now() override;
    void EndFrame() override;  // sleeps to the target frame rate

private:
    double start_;
    double frameStart_;
};

// Exactly 1/fps per frame, independent of the machine.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(int fps) : step_(1.0 / (fps > 0 ? fps : 60)) {}
    double Now() override { return now_; }
    void EndFrame() override { now_ += step_; }
    double Step() const { return step_; }

private:
    double step_;
    double now_ = 0;
};

}  // namespace engine
