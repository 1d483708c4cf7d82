#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/CommandLine.h"

namespace level_check {

// The player the curve is measured with, and how the check runs.
struct Settings {
    // Seconds between what the player sees and what his finger does.
    float reactionTime = 0.3f;
    // Spread (one standard deviation, degrees) of each aim.
    float aimNoise = 12.0f;
    // Tries of that player per template, seeded 1..seeds.
    int seeds = 12;
    // Child processes at a time; 0: one per core.
    int jobs = 0;
    // Where the chart of the curve goes (PNG); empty: none.
    std::string chart;
};

// One "level-check ..." line of a child run; false when the line is not one.
struct Row {
    int templateNumber = -1;
    std::string result;
    double seconds = 0;
    double closestFollower = -1;
    double fullestGauge = 0;
    int gems = 0;
    double closestCall = -1;
    // Longest time the villain or an aiming officer was out of the camera's sight.
    double hidden = 0;
    double hiddenAt = 0;
    std::string curve = "normal";
};
bool ParseReport(const std::string& line, Row& out);

// One template's figures over the tries of the player model.
struct Figures {
    int templateNumber = 0;
    std::string curve = "normal";  // "normal", "hard" or "relief", as the template says
    int played = 0, won = 0;
    // Mean over the won tries of the closest call in seconds (at most 1); -1 without a win.
    double closestCall = -1;
    // Tries a player needs on average: 1 / win rate; infinite without a win.
    double Attempts() const;
};

// The curve the templates follow, in attempts per level of the player model:
constexpr int EASY_LEVELS = 10;            // the first levels take at most
constexpr double EASY_MAX_ATTEMPTS = 1.3;  // this many attempts;
constexpr double HARD_MIN_ATTEMPTS = 3.0;  // a level marked hard takes this many or more,
constexpr int HARD_SPACING_MIN = 8;        // one every 8..10 levels after the first ones,
constexpr int HARD_SPACING_MAX = 10;
constexpr int RELIEF_LEVELS = 2;             // followed by two marked relief
constexpr double RELIEF_MAX_ATTEMPTS = 1.5;  // that take at most this many;
constexpr double MAX_ATTEMPTS = 6.0;         // no level takes more.
// Seconds the villain or an aiming officer may be out of the camera's sight at a time.
constexpr double MAX_HIDDEN_SECONDS = 0.2;

// What keeps the figures (one per template, in template order from 1) off the curve, one
// line each; empty when they follow it.
std::vector<std::string> CurveProblems(const std::vector<Figures>& figures);

// Draws the win rate and the mean closest call per template; empty, or what went wrong.
std::string WriteCurveChart(const std::vector<Figures>& figures, const std::filesystem::path& file);

}  // namespace level_check

// --check-levels: plays every level template headless: once with the built-in player, past
// the tutorial once with a player who only taps to start, and `seeds` times with the
// player model of `settings`. Prints one row per template and the curve's problems, and
// returns non-zero when a template cannot be won by the built-in player, is won without
// steering, or the figures leave the curve.
int RunLevelCheck(const engine::Options& options, const level_check::Settings& settings);
