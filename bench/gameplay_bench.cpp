// The game's frame cost, headless, while the built-in player plays the busiest level, as a
// ratio to a frame of the same level waiting for its first tap (menus up, officers turning,
// nothing walking) and to a plain loop making one virtual call per live component, both
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "game/autoplay/AutoPlayer.h"
#include "tests/unit/gameplay/GameplayWorld.h"

namespace {

using gameplaytest::GameplayWorld;
using Clock = std::chrono::steady_clock;

// The level with the most officers of every kind.
constexpr int BUSIEST_LEVEL = 24;
constexpr int BASELINE_FRAMES = 600;

std::filesystem::path FreshDataDir() {
    std::random_device rd;
    auto p = std::filesystem::temp_directory_path() /
             ("getaway-bench-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(p);
    return p;
}

// One virtual call on each of n objects: the least a frame touching every component costs.
struct Probe {
    virtual ~Probe() = default;
    virtual void Touch() { ++touched; }
    int touched = 0;
};

double SecondsPerPlainLoop(size_t n) {
    std::vector<std::unique_ptr<Probe>> probes;
    for (size_t i = 0; i < n; ++i) probes.push_back(std::make_unique<Probe>());
    constexpr int ROUNDS = 2000;
    auto start = Clock::now();
    for (int r = 0; r < ROUNDS; ++r)
        for (auto& p : probes) {
            p->Touch();
            benchmark::DoNotOptimize(p.get());
        }
    return std::chrono::duration<double>(Clock::now() - start).count() / ROUNDS;
}

double SecondsPerFrame(int frames) {
    auto start = Clock::now();
    GameplayWorld::Frames(frames);
    return std::chrono::duration<double>(Clock::now() - start).count() / frames;
}

void BM_PlayBusiestLevel(benchmark::State& state) {
    const auto data = FreshDataDir();
    {
        GameplayWorld world(data);
        if (!world.booted || !GameplayWorld::GoToLevel(BUSIEST_LEVEL)) {
            state.SkipWithError("the game did not boot");
            return;
        }
        GameplayWorld::Frames(120);  // warm up
        const double ready = SecondsPerFrame(BASELINE_FRAMES);
        AutoPlayer::Settings settings;
        settings.nextLevelDelay = 1e9f;  // the benchmark restarts the level itself
        AutoPlayer player(settings);
        engine::World::Get().AddSystem(engine::FrameSystem::Phase::EndOfFrame, &player);
        int64_t frames = 0;
        double playing = 0;
        for (auto _ : state) {
            if (!GameplayWorld::IsState(GameManager::State::PLAYING) &&
                !GameplayWorld::IsState(GameManager::State::READY_TO_PLAY)) {
                state.PauseTiming();
                GameplayWorld::GoToLevel(BUSIEST_LEVEL);
                state.ResumeTiming();
            }
            auto start = Clock::now();
            engine::World::Get().RunFrame();
            playing += std::chrono::duration<double>(Clock::now() - start).count();
            ++frames;
        }
        engine::World::Get().RemoveSystem(&player);
        state.SetItemsProcessed(frames);
        const double perFrame = playing / static_cast<double>(frames);
        state.counters["frames_per_s"] = 1.0 / perFrame;
        state.counters["x_realtime"] = (1.0 / perFrame) / 60.0;
        state.counters["x_ready_frame"] = perFrame / ready;
        const size_t components = engine::World::Get().LiveComponentCount();
        state.counters["components"] = static_cast<double>(components);
        state.counters["x_component_loop"] = perFrame / SecondsPerPlainLoop(components);
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_PlayBusiestLevel)->Iterations(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
