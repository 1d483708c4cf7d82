#include "engine/tween/TweenSystem.h"

#include "engine/time/Time.h"
#include "engine/tween/Tween.h"

namespace engine {

void TweenSystem::Install() {
    static TweenSystem system;
    World::Get().RemoveSystem(&system);  // a reset world may have forgotten it, or not
    World::Get().AddSystem(FrameSystem::Phase::AfterRoutines, &system);
}

void TweenSystem::RunPhase(Phase phase) {
    if (phase == Phase::AfterRoutines)
        TweenManager::Get().Update(Time::DeltaTime(), Time::UnscaledDeltaTime());
}

}  // namespace engine
