/*
 * Times one frame step of 400 endlessly looping, eased tweens run by TweenManager against a
 * hand-written loop that does the same arithmetic. Both sides go from 0 to 1 with the same
 * durations, easing and step, so the difference is the library's own cost. The manager is one
 * shared instance, so StartTweens empties it before filling it, and the benchmarks that use it
 * empty it again when done.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/tween/Tween.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::TweenManager;
using engine::Tweens;

constexpr int kTweens = 400;
constexpr float kStep = 1.0f / 60.0f;

// The same work without the library: advance, wrap, ease out-quad, lerp, write.
struct PlainTween {
    float start, end, elapsed, duration;
};

void PlainUpdate(std::vector<PlainTween>& tweens, std::vector<float>& values, float dt) {
    for (size_t i = 0; i < tweens.size(); ++i) {
        PlainTween& t = tweens[i];
        t.elapsed += dt;
        // One subtraction is enough because a step of 1/60 s is far below the shortest duration,
        // 0.5 s; a step longer than a duration could leave p above 1.
        if (t.elapsed >= t.duration) t.elapsed -= t.duration;
        float p = t.elapsed / t.duration;
        // Fast at first, slow at the end: p = 0.5 gives 1 - 0.25 = 0.75.
        float e = 1.0f - (1.0f - p) * (1.0f - p);
        values[i] = t.start + (t.end - t.start) * e;
    }
}

std::vector<PlainTween> MakePlain() {
    std::vector<PlainTween> tweens;
    // Durations run from 0.5 to 0.899 s, so the loops drift apart instead of all wrapping on the
    // same step.
    for (int i = 0; i < kTweens; ++i) tweens.push_back({0.0f, 1.0f, 0.0f, 0.5f + 0.001f * i});
    return tweens;
}

void StartTweens(std::vector<float>& values) {
    TweenManager::Get().Clear();
    TweenManager::Get().SetCapacity(400, 150);
    for (int i = 0; i < kTweens; ++i) {
        // The tween keeps this raw pointer, so the vector must not be resized or destroyed while
        // the tweens live.
        float* p = &values[i];
        Tweens::To<float>(
            nullptr, [p] { return *p; }, [p](float v) { *p = v; }, 1.0f, 0.5f + 0.001f * i)
            .SetEase(Ease::OutQuad)
            .SetLoops(-1, LoopType::Restart);
    }
}

void BM_PlainLerp400(benchmark::State& state) {
    auto tweens = MakePlain();
    std::vector<float> values(kTweens);
    for (auto _ : state) {
        PlainUpdate(tweens, values, kStep);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLerp400);

void BM_TweenUpdate400(benchmark::State& state) {
    std::vector<float> values(kTweens);
    StartTweens(values);
    for (auto _ : state) {
        TweenManager::Get().Update(kStep, kStep);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    // Must come before values goes out of scope, since the tweens still write into it.
    TweenManager::Get().Clear();
}
BENCHMARK(BM_TweenUpdate400);

// Both in one run, alternating, so the ratio compares like with like on this machine.
void BM_TweenVsPlainRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto plain = MakePlain();
    std::vector<float> plainValues(kTweens), tweenValues(kTweens);
    StartTweens(tweenValues);
    Clock::duration plainTime{}, tweenTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        PlainUpdate(plain, plainValues, kStep);
        benchmark::DoNotOptimize(plainValues.data());
        auto t1 = Clock::now();
        TweenManager::Get().Update(kStep, kStep);
        benchmark::DoNotOptimize(tweenValues.data());
        auto t2 = Clock::now();
        plainTime += t1 - t0;
        tweenTime += t2 - t1;
    }
    state.counters["tween_over_plain"] =
        static_cast<double>(tweenTime.count()) / static_cast<double>(plainTime.count());
    TweenManager::Get().Clear();
}
BENCHMARK(BM_TweenVsPlainRatio);

}  // namespace
