/*
 * Supplies the current date either from the system clock or from a set start plus whole real
 * seconds since startup, converted to local time.
 */
#include "engine/time/WallClock.h"

#include <cmath>

#include "engine/time/Time.h"

namespace engine {

long long WallClock::Now() {
    if (!fixed_) return static_cast<long long>(std::time(nullptr));
    return start_ + static_cast<long long>(std::floor(Time::RealTimeSinceStartup()));
}

std::tm WallClock::LocalNow() {
    std::time_t t = static_cast<std::time_t>(Now());
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace engine
