// Save costs as ratios against baselines measured in the same run:
//  - the main-thread cost of GameSave.Save for a typical file, against a plain memcpy of the
//    same bytes (counter "x_memcpy");
//  - files per second the queue writes, against writing the same files directly with the
//    atomic file write (counter "x_direct").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/Internal/GameSaveManager.h"
#include "framework/core/ResourceManager.h"

namespace {

using Clock = std::chrono::steady_clock;

double g_memcpyNs = 0;
double g_directFilesPerSecond = 0;

// A fresh data folder and a save queue; started only when the benchmark writes files.
struct SaveWorld {
    explicit SaveWorld(bool start) {
        engine::Log::SetStderrEnabled(false);
        engine::World::Destroy();
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("getaway-bench-" + std::to_string(rd()));
        engine::DataPaths::SetPersistent(dir);
        auto* boot = engine::SceneObject::Create("Boot");
        boot->AddComponent<EventManager>();
        auto* resources = boot->AddComponent<ResourceManager>();
        manager = boot->AddComponent<Internal::GameSaveManager>();
        engine::World::Get().RunFrame();
        if (start) resources->ProcessLoadingQueue();
    }
    ~SaveWorld() {
        engine::World::Destroy();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    Internal::GameSaveManager* manager = nullptr;
};

// What a progress owner writes: a few numbers, flags and names.
GameSave TypicalSave() {
    GameSave save(GameSave::Type::WRITE, 1);
    for (int i = 0; i < 12; ++i) save.WriteInt(i * 37);
    save.WriteLong(1700000000000LL);
    save.WriteLong(42);
    for (int i = 0; i < 6; ++i) save.WriteBool(i % 2 == 0);
    save.WriteString("Level 128");
    save.WriteString("English");
    save.WriteString("challenge-7-complete");
    return save;
}

double NsPerIteration(Clock::time_point start, const benchmark::State& state) {
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return state.iterations() ? ns / static_cast<double>(state.iterations()) : 0;
}

void BM_MemcpyBaseline(benchmark::State& state) {
    SaveWorld world(false);
    const std::vector<uint8_t> bytes = TypicalSave().GetData();
    std::vector<uint8_t> target(bytes.size());
    auto start = Clock::now();
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    g_memcpyNs = NsPerIteration(start, state);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_MemcpyBaseline);

// GameSave.Save alone: copy the finished bytes and queue them (same name, so the queued
// element is replaced as in play). Its ratio to a memcpy of the same bytes comes from rounds
// of each taken in turn, the fastest round of each, so a busy machine slows both alike.
void BM_GameSaveSave(benchmark::State& state) {
    SaveWorld world(false);
    GameSave save = TypicalSave();
    const std::vector<uint8_t>& bytes = save.GetData();
    std::vector<uint8_t> target(bytes.size());
    constexpr int ROUND = 20000;
    double bestSave = 1e300, bestCopy = 1e300;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < ROUND; ++i) save.Save("progress.bin");
        auto t1 = Clock::now();
        for (int i = 0; i < ROUND; ++i) {
            std::memcpy(target.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
        auto t2 = Clock::now();
        bestSave = std::min(bestSave, std::chrono::duration<double, std::nano>(t1 - t0).count());
        bestCopy = std::min(bestCopy, std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    state.counters["save_ns"] = bestSave / ROUND;
    state.counters["memcpy_ns"] = bestCopy / ROUND;
    if (bestCopy > 0) state.counters["x_memcpy"] = bestSave / bestCopy;
}
BENCHMARK(BM_GameSaveSave)->Iterations(200);

// A whole owner save on the main thread: construct, write every value, Save.
void BM_BuildAndSave(benchmark::State& state) {
    SaveWorld world(false);
    auto start = Clock::now();
    for (auto _ : state) TypicalSave().Save("progress.bin");
    double ns = NsPerIteration(start, state);
    if (g_memcpyNs > 0) state.counters["x_memcpy"] = ns / g_memcpyNs;
}
BENCHMARK(BM_BuildAndSave);

constexpr int FILES = 10;

const std::vector<std::string>& FileNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < FILES; ++i) n.push_back(std::string("f") + char('0' + i) + ".bin");
        return n;
    }();
    return names;
}

void BM_DirectAtomicWrites(benchmark::State& state) {
    SaveWorld world(false);
    const std::vector<uint8_t> bytes = TypicalSave().GetData();
    auto start = Clock::now();
    for (auto _ : state)
        for (const auto& name : FileNames())
            engine::WriteFileAtomic(GameSave::GetPath(name), bytes.data(), bytes.size());
    double seconds = NsPerIteration(start, state) * 1e-9;
    g_directFilesPerSecond = seconds > 0 ? FILES / seconds : 0;
    state.counters["files_per_s"] = g_directFilesPerSecond;
}
BENCHMARK(BM_DirectAtomicWrites)->Unit(benchmark::kMillisecond);

// Queues every file, lets `drain` get them to disk, and reports files per second.
template <class Drain>
void QueueFiles(benchmark::State& state, Drain drain) {
    SaveWorld world(true);
    GameSave save = TypicalSave();
    auto start = Clock::now();
    for (auto _ : state) {
        for (const auto& name : FileNames()) save.Save(name);
        drain(*world.manager);
    }
    double seconds = NsPerIteration(start, state) * 1e-9;
    double perSecond = seconds > 0 ? FILES / seconds : 0;
    state.counters["files_per_s"] = perSecond;
    if (g_directFilesPerSecond > 0) state.counters["x_direct"] = perSecond / g_directFilesPerSecond;
}

// The queue as the game runs it: frames (no frame pacing) until every file is on disk, each
// write with its backup of the previous version.
void BM_QueueThroughFrames(benchmark::State& state) {
    QueueFiles(state, [](Internal::GameSaveManager& m) {
        while (!m.IsIdle()) engine::World::Get().RunFrame();
    });
}
BENCHMARK(BM_QueueThroughFrames)->Unit(benchmark::kMillisecond);

// The same through FlushBlocking (quit, going to the background).
void BM_QueueFlush(benchmark::State& state) {
    QueueFiles(state, [](Internal::GameSaveManager& m) { m.FlushBlocking(60); });
}
BENCHMARK(BM_QueueFlush)->Unit(benchmark::kMillisecond);

}  // namespace
