#pragma once

namespace engine {

// Boot-time set-up of the tweening library: no recycling, destroyed targets dropped
// silently, room for this many tweens and sequences before anything grows.
void TweenSetup(int tweenCapacity, int sequenceCapacity);

}  // namespace engine

namespace engine {

// Adds the per-frame tween update to the world (after routines).
void InstallTweenSystem();

}  // namespace engine
