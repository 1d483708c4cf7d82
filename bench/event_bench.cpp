// The event bus against a plain loop over std::function and against a signal library,
// raising an event without payload to 1, 10 and 100 listeners.
#include <benchmark/benchmark.h>

#include <boost/signals2.hpp>
#include <functional>
#include <vector>

#include "engine/core/World.h"
#include "framework/core/EventManager.h"

namespace {

// Destroys the current world first, so each benchmark run starts with a new bus that has none of
// an earlier run's listeners. The listeners' owner is an object apart from the one carrying the
// bus.
struct Bus {
    Bus() {
        engine::World::Destroy();
        auto* o = engine::SceneObject::Create("Managers");
        bus = o->AddComponent<EventManager>();
        owner = engine::SceneObject::Create("Owner");
    }
    EventManager* bus;
    engine::SceneObject* owner;
};

// Every listener in all three benchmarks does this same increment, so the difference between them
// is the cost of dispatch.
int g_sink = 0;

void BM_PlainLoop(benchmark::State& state) {
    std::vector<std::function<void()>> listeners;
    for (int i = 0; i < state.range(0); ++i) listeners.push_back([] { ++g_sink; });
    for (auto _ : state) {
        for (auto& l : listeners) l();
        // Makes the compiler treat the counter as written to memory on each pass, so it cannot
        // fold passes together.
        benchmark::ClobberMemory();
    }
    // An item is one listener call: 1000 iterations with 100 listeners count as 100000, which
    // makes rates comparable across listener counts.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_EventManagerCall(benchmark::State& state) {
    Bus b;
    // Listeners are added before the timed loop, so only raising the event is measured.
    for (int i = 0; i < state.range(0); ++i)
        b.bus->AddListener<Events::Progression::Start>(b.owner, [] { ++g_sink; });
    for (auto _ : state) {
        b.bus->Call<Events::Progression::Start>();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Signals2(benchmark::State& state) {
    boost::signals2::signal<void()> signal;
    for (int i = 0; i < state.range(0); ++i) signal.connect([] { ++g_sink; });
    for (auto _ : state) {
        signal();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_PlainLoop)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_EventManagerCall)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_Signals2)->Arg(1)->Arg(10)->Arg(100);
