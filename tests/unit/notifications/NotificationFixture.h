#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/time/LocalDateTime.h"
#include "engine/time/WallClock.h"
#include "framework/notifications/NotificationConfig.h"

namespace notiftest {

using engine::LocalDateTime;

inline LocalDateTime At(const std::string& text) {
    LocalDateTime t;
    EXPECT_TRUE(LocalDateTime::Parse(text, t)) << text;
    return t;
}

// Runs with the local zone set to `tz`, the previous one restored afterwards.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        engine::WallClock::UseSystemClock();
    }

private:
    std::string old_;
    bool had_ = false;
};

// The wall clock stands at a local date and time (the frame clock is at 0).
inline void SetNow(const std::string& text) {
    engine::WallClock::SetStart(At(text).ToEpoch());
}

// The number of emojis of `set` that make up `s` exactly; -1 when something else is left.
inline int CountEmojis(std::string s, const std::vector<std::string>& set) {
    int n = 0;
    while (!s.empty()) {
        bool found = false;
        for (auto& e : set)
            if (s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0) {
                s.resize(s.size() - e.size());
                ++n;
                found = true;
                break;
            }
        if (!found) return -1;
    }
    return n;
}

}  // namespace notiftest
