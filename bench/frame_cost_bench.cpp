// Headless frame cost of the busiest level in three states, each as a ratio to the level
// being played (counter "x_busiest"), measured in the same run:
//   - played by the built-in player (the baseline);
//   - waiting for its first tap with the rate offer up (its stars animate);
//   - a crowded copy of it: ten times the officers (60) and ten times the props;
// and what turning the level being played into draw data costs after each of its frames
// (the window's frame builder, no GL), against the frame itself.
// Run under callgrind (bench/report does, unless --no-callgrind), each benchmark counts only
// its measured frames and dumps them under its own name, so bench/report can print
// instructions per frame beside the times.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/BenchLevels.h"
#include "engine/render/FrameBuilder.h"
#include "engine/storage/BuildPaths.h"
#include "framework/core/UI/UiManagerBase.h"
#include "game/autoplay/AutoPlayer.h"
#include "tests/unit/gameplay/GameplayWorld.h"

namespace {

namespace fs = std::filesystem;
using gameplaytest::GameplayWorld;
using Clock = std::chrono::steady_clock;

using benchlevels::BUSIEST_LEVEL;
constexpr int FRAMES = 300;
constexpr int CROWD = 10;  // copies of each officer and prop in the crowded level

double g_busiestSeconds = 0;

struct TempFolder {
    TempFolder() {
        std::random_device rd;
        path = fs::temp_directory_path() /
               ("getaway-bench-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The shipped content with the busiest level replaced by a crowded copy: each officer and
// each prop CROWD times, the copies set off sideways, away from the villain's path.
bool WriteCrowdedContent(const fs::path& to) {
    std::error_code ec;
    fs::copy(GETAWAY_SOURCE_CONTENT_DIR, to, fs::copy_options::recursive, ec);
    if (ec) return false;
    const fs::path file =
        to / "Resources" / "Levels" / ("Level" + std::to_string(BUSIEST_LEVEL) + ".json");
    nlohmann::json level;
    {
        std::ifstream in(file);
        if (!in) return false;
        level = nlohmann::json::parse(in, nullptr, false);
    }
    if (level.is_discarded()) return false;
    auto multiply = [](nlohmann::json& group, float step) {
        nlohmann::json copies = nlohmann::json::array();
        for (int k = 1; k < CROWD; ++k)
            for (const auto& child : group["children"]) {
                nlohmann::json c = child;
                c["name"] = c.value("name", "") + "x" + std::to_string(k);
                nlohmann::json pos = c.value("position", nlohmann::json::array({0, 0, 0}));
                const float side = (k % 2 ? 1.f : -1.f) * step * static_cast<float>((k + 1) / 2);
                pos[0] = pos[0].get<float>() + side;
                c["position"] = pos;
                copies.push_back(std::move(c));
            }
        for (auto& c : copies) group["children"].push_back(std::move(c));
    };
    for (auto& group : level["children"]) {
        if (group.value("name", "") == "Police") multiply(group, 40.f);
        if (group.value("name", "") == "Street")
            for (auto& part : group["children"])
                if (part.value("name", "") == "Props") multiply(part, 12.f);
    }
    std::ofstream out(file, std::ios::trunc);
    out << level.dump();
    return static_cast<bool>(out);
}

// Runs the benchmark's frames, counting instructions only over them when under callgrind.
// `frame` is what is measured; `before` runs ahead of each, neither timed nor counted.
template <class Frame, class Before>
double SecondsPerFrame(benchmark::State& state, const char* name, Frame frame, Before before) {
    double seconds = 0;
    int64_t frames = 0;
    CALLGRIND_ZERO_STATS;
    for (auto _ : state) {
        before();
        CALLGRIND_TOGGLE_COLLECT;
        auto start = Clock::now();
        frame();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        CALLGRIND_TOGGLE_COLLECT;
        ++frames;
    }
    const std::string dump = std::string(name) + " frames=" + std::to_string(frames);
    CALLGRIND_DUMP_STATS_AT(dump.c_str());
    state.SetItemsProcessed(frames);
    return frames ? seconds / static_cast<double>(frames) : 0;
}

template <class Frame>
double SecondsPerFrame(benchmark::State& state, const char* name, Frame frame) {
    return SecondsPerFrame(state, name, frame, [] {});
}

// What PlayLevel measures: the frames, or building the draw data after each.
enum class Measure { Frames, Builds };

// The built-in player walking the busiest level; restarts it when it ends.
double PlayLevel(benchmark::State& state, const char* name, Measure measure = Measure::Frames) {
    if (!GameplayWorld::GoToLevel(BUSIEST_LEVEL)) {
        state.SkipWithError("the level was not built");
        return 0;
    }
    GameplayWorld::Frames(60);
    AutoPlayer::Settings settings;
    settings.nextLevelDelay = 1e9f;
    AutoPlayer player(settings);
    engine::World::Get().AddSystem(engine::FrameSystem::Phase::EndOfFrame, &player);
    // Past the start and the first steps.
    GameplayWorld::RunUntil(
        [] { return VillainController::Current() && VillainController::Current()->started; }, 900);
    auto restartWhenOver = [] {
        if (!GameplayWorld::IsState(GameManager::State::PLAYING) &&
            !GameplayWorld::IsState(GameManager::State::READY_TO_PLAY))
            GameplayWorld::GoToLevel(BUSIEST_LEVEL);
    };
    double perFrame = 0;
    if (measure == Measure::Frames) {
        perFrame = SecondsPerFrame(state, name, [] { engine::World::Get().RunFrame(); },
                                   restartWhenOver);
    } else {
        engine::FrameBuilder builder;
        auto build = [&builder] {
            benchmark::DoNotOptimize(
                builder.Build(1080, 1920, 1.0f / 60, engine::Time::TimeSinceStart()).parts.data());
        };
        build();  // the static batches are made once
        perFrame = SecondsPerFrame(state, name, build, [&] {
            restartWhenOver();
            engine::World::Get().RunFrame();
        });
    }
    engine::World::Get().RemoveSystem(&player);
    return perFrame;
}

void Report(benchmark::State& state, double perFrame, const char* figure = "frame_us") {
    state.counters[figure] = perFrame * 1e6;
    if (g_busiestSeconds > 0) state.counters["x_busiest"] = perFrame / g_busiestSeconds;
}

void BM_FrameBusiestLevelPlaying(benchmark::State& state) {
    TempFolder data;
    GameplayWorld world(data.path);
    if (!world.booted) return state.SkipWithError("the game did not boot");
    g_busiestSeconds = PlayLevel(state, "BM_FrameBusiestLevelPlaying");
    Report(state, g_busiestSeconds);
}
BENCHMARK(BM_FrameBusiestLevelPlaying)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

// Run after the level being played, which it is measured against.
void BM_FrameBuildOfBusiestLevelPlaying(benchmark::State& state) {
    TempFolder data;
    GameplayWorld world(data.path);
    if (!world.booted) return state.SkipWithError("the game did not boot");
    Report(state, PlayLevel(state, "BM_FrameBuildOfBusiestLevelPlaying", Measure::Builds),
           "build_us");
}
BENCHMARK(BM_FrameBuildOfBusiestLevelPlaying)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

void BM_FrameBusiestLevelRateOffer(benchmark::State& state) {
    TempFolder data;
    GameplayWorld world(data.path);
    if (!world.booted || !GameplayWorld::GoToLevel(BUSIEST_LEVEL))
        return state.SkipWithError("the game did not boot");
    auto* ui = UiManagerBase::main.Get();
    if (!ui || !ui->Show("RateOffer", false, true, 1.0f))
        return state.SkipWithError("the rate offer could not be shown");
    GameplayWorld::Frames(120);  // shown and settled; the stars keep animating
    Report(state, SecondsPerFrame(state, "BM_FrameBusiestLevelRateOffer",
                                  [] { engine::World::Get().RunFrame(); }));
}
BENCHMARK(BM_FrameBusiestLevelRateOffer)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

void BM_FrameSixtyOfficersTenfoldProps(benchmark::State& state) {
    TempFolder data, content;
    if (!WriteCrowdedContent(content.path))
        return state.SkipWithError("the crowded level could not be written");
    GameplayWorld world(data.path, content.path);
    if (!world.booted) return state.SkipWithError("the game did not boot");
    const double perFrame = PlayLevel(state, "BM_FrameSixtyOfficersTenfoldProps");
    state.counters["components"] = static_cast<double>(engine::World::Get().LiveComponentCount());
    Report(state, perFrame);
}
BENCHMARK(BM_FrameSixtyOfficersTenfoldProps)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

}  // namespace
