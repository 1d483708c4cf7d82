// The cost per component of destroying many components in one frame (a level with thousands
// of gems going away), at 8 000 objects as a ratio to 1 000 measured in the same run
// (counter "x_1000"): about 1 when the cost is linear, about 8 if each destruction walked
// every live component again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace {

using Clock = std::chrono::steady_clock;

class Marker : public engine::Component {};
class OtherMarker : public engine::Component {};

double SecondsPerObject(int count) {
    engine::World::Destroy();
    auto& world = engine::World::Get();
    std::vector<engine::Component*> doomed;
    for (int i = 0; i < count; ++i) {
        auto* o = engine::SceneObject::Create("Gem");
        doomed.push_back(o->AddComponent<Marker>());
        o->AddComponent<OtherMarker>();
    }
    world.RunFrame();
    auto start = Clock::now();
    for (auto* c : doomed) c->Destroy();
    world.RunFrame();
    return std::chrono::duration<double>(Clock::now() - start).count() / count;
}

void BM_DestroyManyComponentsInOneFrame(benchmark::State& state) {
    const double small = SecondsPerObject(1000);
    double large = 0;
    for (auto _ : state) large = SecondsPerObject(8000);
    state.counters["x_1000"] = large / small;
    engine::World::Destroy();
}

}  // namespace

BENCHMARK(BM_DestroyManyComponentsInOneFrame)->Iterations(3)->Unit(benchmark::kMillisecond);
