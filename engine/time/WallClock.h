#pragma once

#include <ctime>

namespace engine {

// The local wall-clock date and time. Headless runs start at a fixed date unless told
// otherwise, and the clock advances with the game's clock.
class WallClock {
public:
    static void SetStart(long long epochSeconds) {
        start_ = epochSeconds;
        fixed_ = true;
    }
    static void UseSystemClock() { fixed_ = false; }
    static long long Now();
    // Broken-down local time of Now().
    static std::tm LocalNow();

private:
    static inline long long start_ = 0;
    static inline bool fixed_ = false;
};

}  // namespace engine
