// One component on the installed engine and framework, run headless on the virtual clock:
// it raises an event every third frame and the bus counts them.
#include <cstdio>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "framework/core/EventManager.h"
#include "framework/progression/GemManager.h"

namespace {
struct Ping : IGameEvent {
    static constexpr const char* TypeName = "Events.Outside.Ping";
};

class Pinger : public engine::Component {
public:
    void OnFrame() override {
        if (++frames % 3 == 0) EventManager::instance->Call(Ping{});
    }
    int frames = 0;
};
}  // namespace

int main() {
    auto* managers = engine::SceneObject::Create("Managers");
    auto* bus = managers->AddComponent<EventManager>();
    int pings = 0;
    bus->AddListener<Ping>(managers, [&pings] { ++pings; });
    auto* pinger = engine::SceneObject::Create("Pinger")->AddComponent<Pinger>();
    for (int i = 0; i < 30; ++i) engine::World::Get().RunFrame();
    const int frames = pinger->frames;
    std::printf("outside game: %d frames, %d events, gem manager %s\n", frames, pings,
                GemManager::instance ? "running" : "absent");
    engine::World::Destroy();
    return frames == 30 && pings == 10 ? 0 : 1;
}
