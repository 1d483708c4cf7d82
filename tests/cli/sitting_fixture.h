#pragma once

// Scripts for the "sitting" test level: the villain walks from the origin to (0, 0, 30) at 3
// units a second past a sitting officer at (4, 0, 12).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/ui_support.h"

namespace sittingfixture {

constexpr double SPEED = 3.0;
constexpr double OFFICER_X = 4, OFFICER_Z = 12;

using Timed = std::vector<std::pair<double, std::string>>;

// Script lines in time order.
inline std::string Script(Timed lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string s;
    for (auto& [t, action] : lines) s += uicli::At(t, action);
    return s;
}

// A tap that starts the level, then finger moves that keep pointing the villain at the
// officer from `from` until `until`, the drag starting at the middle of the screen. `walks`
// is when he set off; `slowFor` seconds of his walk after it went by at a quarter speed.
inline Timed FaceOfficer(double walks, double from, double until, double slowFor = 0) {
    Timed lines = {{1.5, "tap 540 900"}, {from - 0.05, "touch down 540 900"}};
    for (double t = from; t < until; t += 0.2) {
        const double z = SPEED * (t - walks - slowFor * 0.75);
        const double dx = OFFICER_X, dz = OFFICER_Z - z, d = std::hypot(dx, dz);
        char move[64];
        std::snprintf(move, sizeof move, "touch move %.0f %.0f", 540 + dx / d * 400,
                      900 + dz / d * 400);
        lines.push_back({t, move});
    }
    lines.push_back({until, "touch up"});
    return lines;
}

}  // namespace sittingfixture
