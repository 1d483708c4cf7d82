#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSetup.h"

namespace engine {

namespace {
class TweenFrameSystem : public FrameSystem {
public:
    void RunPhase(Phase) override {
        TweenManager::Get().Update(Time::DeltaTime(), Time::UnscaledDeltaTime());
    }
};
TweenFrameSystem g_tweens;
}  // namespace

void TweenSetup(int tweenCapacity, int sequenceCapacity) {
    TweenManager::Get().SetCapacity(static_cast<size_t>(tweenCapacity),
                                    static_cast<size_t>(sequenceCapacity));
}

void InstallTweenSystem() {
    World::Get().AddSystem(FrameSystem::Phase::AfterRoutines, &g_tweens);
}

}  // namespace engine
