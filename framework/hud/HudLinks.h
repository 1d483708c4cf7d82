#pragma once

#include <functional>

// What the HUD asks of the game it sits in: whether a level is being played or waits for
// its first touch. A game plugs its answers in; without them neither holds.
struct HudLinks {
    static inline std::function<bool()> isPlaying, isReadyToPlay;
    static bool IsPlaying() { return isPlaying && isPlaying(); }
    static bool IsReadyToPlay() { return isReadyToPlay && isReadyToPlay(); }
};
