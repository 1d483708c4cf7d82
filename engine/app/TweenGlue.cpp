/*
 * Forwards the tween set-up calls to the tween manager and tween system, converting the capacities
 * to size_t without checking their sign.
 */
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSetup.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

void TweenSetup(int tweenCapacity, int sequenceCapacity) {
    TweenManager::Get().SetCapacity(static_cast<size_t>(tweenCapacity),
                                    static_cast<size_t>(sequenceCapacity));
}

void InstallTweenSystem() {
    TweenSystem::Install();
}

}  // namespace engine
