#pragma once

#include <string>
#include <vector>

#include "engine/app/CommandLine.h"

// --check-levels: plays every level template headless, once with the built-in player and,
// past the tutorial, once with a player who only taps to start. Prints one row per
// template and returns non-zero when a template cannot be won by the built-in player or
// is won without steering.
int RunLevelCheck(const engine::Options& options);

namespace level_check {

// One "level-check ..." line of a child run; false when the line is not one.
struct Row {
    int templateNumber = -1;
    std::string result;
    double seconds = 0;
    double closestFollower = -1;
    double fullestGauge = 0;
    int gems = 0;
};
bool ParseReport(const std::string& line, Row& out);

}  // namespace level_check
