// The game's frame cost, headless, while the built-in player plays the busiest level, as a
// ratio to a frame of the same level waiting for its first tap (menus up, officers turning,
// nothing walking) and to a plain loop making one virtual call per live component, both
// measured in the same run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/net/desktop/CurlHttpClient.h"
#include "engine/services/AnalyticsUploader.h"
#include "game/autoplay/AutoPlayer.h"
#include "support/HttpsServer.h"
#include "tests/unit/gameplay/GameplayWorld.h"
#include "bench/BenchLevels.h"

namespace {

using gameplaytest::GameplayWorld;
using Clock = std::chrono::steady_clock;

// The level with the most officers of every kind.
using benchlevels::BUSIEST_LEVEL;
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

// The same play with analytics delivery on, to a collector on loopback that takes
// COLLECTOR_DELAY_MS to answer every request, as a ratio to the same frames with delivery
// off, measured in the same world in alternating blocks (so drift and other programs weigh
// on both alike). The outbox holds far more lines than the run can send, so a request is in
// flight in most frames; a main thread waiting on the network would make a frame last a
// whole collector delay.
constexpr int COLLECTOR_DELAY_MS = 50;
constexpr int UPLOAD_BLOCK_FRAMES = 30000;
constexpr int UPLOAD_ROUNDS = 10;

struct PhaseFigures {
    double perFrame = 0, cpuPerFrame = 0, worstFrame = 0;
    int64_t framesInFlight = 0;
};

// The main thread's own CPU time: what its frames cost without the time other threads
// (the network worker, the collector, other programs) held its core.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

PhaseFigures PlayPhase(int frames) {
    PhaseFigures f;
    double total = 0, cpu = 0;
    for (int i = 0; i < frames; ++i) {
        if (!GameplayWorld::IsState(GameManager::State::PLAYING) &&
            !GameplayWorld::IsState(GameManager::State::READY_TO_PLAY))
            GameplayWorld::GoToLevel(BUSIEST_LEVEL);  // outside the timed frames
        const double cpuStart = ThreadCpuSeconds();
        auto start = Clock::now();
        engine::World::Get().RunFrame();
        double t = std::chrono::duration<double>(Clock::now() - start).count();
        cpu += ThreadCpuSeconds() - cpuStart;
        total += t;
        f.worstFrame = std::max(f.worstFrame, t);
        f.framesInFlight += engine::HttpClient::Get().InFlight() > 0;
    }
    f.perFrame = total / frames;
    f.cpuPerFrame = cpu / frames;
    return f;
}

void BM_PlayWhileUploading(benchmark::State& state) {
    const auto data = FreshDataDir();
    {
        testsupport::HttpsTestServer collector;
        engine::HttpClient::Install(engine::CreateCurlHttpClient());
        engine::HttpClient::Settings().caBundle = collector.CaBundle();
        {
            // Lines enough for the whole run, in the outbox before the game starts.
            std::ofstream outbox(data / "analytics.jsonl");
            for (int i = 0; i < 200000; ++i)
                outbox << R"({"kind":"design","id":"Bench:Line","value":1,"t":)" << i << "}\n";
        }
        GameplayWorld world(data);
        if (!world.booted || !GameplayWorld::GoToLevel(BUSIEST_LEVEL)) {
            state.SkipWithError("the game did not boot");
            engine::HttpClient::Install(nullptr);
            return;
        }
        AutoPlayer::Settings settings;
        settings.nextLevelDelay = 1e9f;  // the benchmark restarts the level itself
        AutoPlayer player(settings);
        engine::World::Get().AddSystem(engine::FrameSystem::Phase::EndOfFrame, &player);
        PlayPhase(600);  // warm up

        engine::AnalyticsUploadSettings upload;
        upload.url = collector.Url("/x/collector/" + std::to_string(COLLECTOR_DELAY_MS));
        upload.batchLines = 50;
        upload.intervalSeconds = 0;
        upload.outbox = data / "analytics.jsonl";
        upload.stateFile = data / engine::AnalyticsUploader::STATE_FILE_NAME;
        auto& uploader = engine::AnalyticsUploader::Get();
        double offTime = 0, onTime = 0, offCpu = 0, onCpu = 0, worst = 0;
        int64_t inFlight = 0;
        uint64_t sent = 0;
        for (auto _ : state) {
            for (int round = 0; round < UPLOAD_ROUNDS; ++round) {
                PhaseFigures off = PlayPhase(UPLOAD_BLOCK_FRAMES);
                if (!uploader.Start(upload)) {
                    state.SkipWithError("the uploader did not start");
                    break;
                }
                PhaseFigures on = PlayPhase(UPLOAD_BLOCK_FRAMES);
                sent = uploader.AcknowledgedOffset();
                uploader.Stop();
                offTime += off.perFrame;
                offCpu += off.cpuPerFrame;
                onTime += on.perFrame;
                onCpu += on.cpuPerFrame;
                worst = std::max(worst, on.worstFrame);
                inFlight += on.framesInFlight;
            }
        }
        engine::World::Get().RemoveSystem(&player);
        state.counters["sent_bytes"] = static_cast<double>(sent);
        state.counters["frame_us_off"] = offTime / UPLOAD_ROUNDS * 1e6;
        state.counters["frame_us_on"] = onTime / UPLOAD_ROUNDS * 1e6;
        state.counters["x_upload_off"] = onTime / offTime;
        state.counters["x_upload_off_cpu"] = onCpu / offCpu;
        state.counters["frames_in_flight_share"] =
            static_cast<double>(inFlight) / (UPLOAD_ROUNDS * UPLOAD_BLOCK_FRAMES);
        // Below 1: no frame lasted as long as one answer of the collector.
        state.counters["x_collector_delay_worst_frame"] = worst / (COLLECTOR_DELAY_MS / 1000.0);
        engine::HttpClient::Install(nullptr);
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_PlayWhileUploading)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
