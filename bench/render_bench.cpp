// What drawing costs the main thread before any GL call, and what the sound mix costs the
// audio thread, each as a ratio to a baseline measured in the same run:
//   - turning the busiest level into draw data (cameras, posed characters, particles, UI)
//     against one headless frame of the same level;
//   - mixing eight pitched voices against summing eight buffers without resampling.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/audio/AudioEngine.h"
#include "engine/render/FrameBuilder.h"
#include "support/AllocCounter.h"
#include "tests/unit/gameplay/GameplayWorld.h"
#include "bench/BenchLevels.h"

namespace {

using gameplaytest::GameplayWorld;
using Clock = std::chrono::steady_clock;

using benchlevels::BUSIEST_LEVEL;

// A private data folder for the booted game, removed afterwards.
struct DataDir {
    std::filesystem::path path;
    DataDir() {
        std::string t = (std::filesystem::temp_directory_path() / "getaway-render-XXXXXX").string();
        if (mkdtemp(t.data())) path = t;
    }
    ~DataDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

void BM_BuildFrameOfBusiestLevel(benchmark::State& state) {
    DataDir data;
    {
        GameplayWorld world(data.path);
        if (!world.booted || !GameplayWorld::GoToLevel(BUSIEST_LEVEL)) {
            state.SkipWithError("the game did not boot");
            return;
        }
        GameplayWorld::Frames(60);
        auto start = Clock::now();
        constexpr int FRAMES = 300;
        GameplayWorld::Frames(FRAMES);
        const double frame = std::chrono::duration<double>(Clock::now() - start).count() / FRAMES;
        engine::FrameBuilder builder;
        double now = engine::Time::TimeSinceStart();
        size_t items = 0;
        double building = 0;
        size_t allocations = 0;
        builder.Build(1080, 1920, 1.0f / 60, now);  // the static batches are made once
        for (auto _ : state) {
            now += 1.0 / 60;
            testsupport::AllocScope scope;
            auto t0 = Clock::now();
            const engine::FrameDraw& f = builder.Build(1080, 1920, 1.0f / 60, now);
            building += std::chrono::duration<double>(Clock::now() - t0).count();
            allocations += scope.Count();
            items = f.parts.size() + f.sprites.size() + f.billboards.size() + f.ui.size();
            benchmark::DoNotOptimize(f.parts.data());
        }
        const double perBuild =
            building / static_cast<double>(std::max<int64_t>(1, state.iterations()));
        state.counters["drawn_items"] = static_cast<double>(items);
        state.counters["our_allocs_per_build"] =
            static_cast<double>(allocations) /
            static_cast<double>(std::max<int64_t>(1, state.iterations()));
        state.counters["game_frame_us"] = frame * 1e6;
        state.counters["x_game_frame"] = perBuild / frame;
    }
}
BENCHMARK(BM_BuildFrameOfBusiestLevel)->Unit(benchmark::kMicrosecond);

constexpr int VOICES = 8;
constexpr int BLOCK = 512;

// Eight buffers summed into stereo at a fixed gain: the mix without resampling or groups.
double PlainSumSeconds(int blocks) {
    std::vector<std::vector<float>> in(VOICES, std::vector<float>(BLOCK, 0.1f));
    std::vector<float> out(BLOCK * 2);
    auto t0 = Clock::now();
    for (int b = 0; b < blocks; ++b) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (auto& v : in)
            for (int f = 0; f < BLOCK; ++f) {
                out[2 * f] += v[static_cast<size_t>(f)] * 0.5f;
                out[2 * f + 1] += v[static_cast<size_t>(f)] * 0.5f;
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / blocks;
}

void BM_MixEightPitchedVoices(benchmark::State& state) {
    auto& mixer = engine::AudioEngine::Get();
    auto clip = engine::AudioClips::Get("win");
    std::vector<int> voices;
    for (int i = 0; i < VOICES; ++i) {
        voices.push_back(mixer.CreateVoice());
        mixer.Play(voices.back(), clip, 0.5f, 1.0f + 0.02f * i, true, "Sfx");
    }
    const double plain = PlainSumSeconds(2000);
    std::vector<float> out(BLOCK * 2);
    double mixing = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        mixer.Mix(out.data(), BLOCK);
        mixing += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(out.data());
    }
    const double perBlock = mixing / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["x_plain_sum"] = perBlock / plain;
    // A block lasts 11.6 ms of sound; this is the share of it the mix takes.
    state.counters["share_of_playback"] = perBlock / (BLOCK / 44100.0);
    for (int v : voices) mixer.DestroyVoice(v);
}
BENCHMARK(BM_MixEightPitchedVoices);

}  // namespace
