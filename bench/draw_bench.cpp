// What drawing the busiest level costs the GL renderer, in counts that hold on any machine:
// draw calls as drawn today (static meshes merged, views culled) against the same level
// drawn piece by piece with nothing culled, the same with ten times the props placed out of
// sight, and the allocations of our code in a steady frame (operator new on the drawing
// thread: the software driver allocates with malloc and on threads of its own, so what is
// counted here is ours).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include "engine/render/FrameBuilder.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/RenderSystem.h"
#include "engine/ui/UiBasics.h"
#include "support/AllocCounter.h"
#include "tests/unit/gameplay/GameplayWorld.h"
#include "bench/BenchLevels.h"

namespace {

using gameplaytest::GameplayWorld;

using benchlevels::BUSIEST_LEVEL;
constexpr int W = 540, H = 960;

struct DataDir {
    std::filesystem::path path;
    DataDir() {
        std::string t = (std::filesystem::temp_directory_path() / "getaway-draw-XXXXXX").string();
        if (mkdtemp(t.data())) path = t;
    }
    ~DataDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// The level's props again, `copies` times over, on the ground behind the main camera.
void PropsOutOfSight(int copies) {
    std::vector<std::string> props;
    for (engine::MeshRenderer* r : engine::RenderLists::Get().meshes) {
        const std::string& mesh = r->MeshName();
        if (mesh == "tree" || mesh == "lamp" || mesh == "bench" || mesh == "bin" ||
            mesh == "hydrant")
            props.push_back(mesh);
    }
    const engine::Camera* cam = engine::Camera::Main();
    engine::Vec3 back = cam->Obj()->Forward();
    back.y = 0;
    back = back.Normalized() * -1.0f;
    int n = 0;
    for (int c = 0; c < copies; ++c)
        for (const std::string& mesh : props) {
            engine::Vec3 at = cam->Obj()->Position() + back * (25.0f + static_cast<float>(n % 40)) +
                              cam->Obj()->Right() * (static_cast<float>(n / 40) * 4 - 20);
            auto* o = engine::SceneObject::Create("Out of sight " + mesh);
            o->SetPosition({at.x, 0, at.z});
            o->AddComponent<engine::MeshRenderer>()->SetMesh(mesh);
            ++n;
        }
}

void BM_DrawBusiestLevelOffscreen(benchmark::State& state) {
    DataDir data;
    GameplayWorld world(data.path);
    if (!world.booted || !GameplayWorld::GoToLevel(BUSIEST_LEVEL)) {
        state.SkipWithError("the game did not boot");
        return;
    }
    GameplayWorld::Frames(60);
    std::string error;
    auto surface = engine::CreateOffscreenSurface(W, H, error);
    engine::GlRenderer renderer;
    if (!surface || !surface->Begin() || !renderer.Init(error)) {
        state.SkipWithError(("no offscreen drawing: " + error).c_str());
        return;
    }
    auto draw = [&](engine::FrameBuilder& b) {
        surface->Begin();
        renderer.Draw(b.Build(W, H, 1.0f / 60, engine::Time::TimeSinceStart()));
        surface->End();
        return renderer.LastStats().drawCalls;
    };
    engine::FrameBuilder::Settings piecewise;
    piecewise.batchStatic = false;
    piecewise.cull = false;
    engine::FrameBuilder before(piecewise);
    renderer.SetJoinModels(false);
    const int callsBefore = draw(before);
    renderer.SetJoinModels(true);
    engine::FrameBuilder builder;
    int calls = draw(builder);
    size_t allocations = 0;
    int frames = 0;
    for (auto _ : state) {
        GameplayWorld::Frames(1);
        testsupport::AllocScope scope;
        calls = draw(builder);
        allocations += scope.Count();
        ++frames;
    }
    PropsOutOfSight(10);
    GameplayWorld::Frames(1);
    draw(builder);
    const int callsCrowded = draw(builder);
    const int culled = renderer.LastStats().culled;
    if (surface->Begin()) renderer.Shutdown();
    state.counters["draw_calls"] = calls;
    state.counters["draw_calls_piecewise_unculled"] = callsBefore;
    state.counters["draw_calls_10x_props_out_of_sight"] = callsCrowded;
    state.counters["culled_10x_props"] = culled;
    state.counters["our_allocs_per_frame"] =
        static_cast<double>(allocations) / std::max(1, frames);
    state.counters["x_piecewise_draw_calls"] = static_cast<double>(calls) / callsBefore;
}
BENCHMARK(BM_DrawBusiestLevelOffscreen)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
