#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/CommandLine.h"

namespace level_check {

// A player model: how a kind of player plays through the touch screen.
struct PlayerModel {
    std::string name;
    // Seconds between what the player sees and what his finger does.
    float reactionTime = 0.3f;
    // Spread (one standard deviation, degrees) of each aim.
    float aimNoise = 12.0f;
    // Minds one officer at a time, taking `switchTime` more seconds to turn to another.
    bool oneAtATime = false;
    float switchTime = 0;
};
// Someone who plays such games: the curve is set for him.
inline PlayerModel TypicalPlayer() {
    return {"typical", 0.3f, 12.0f, false, 0};
}
// Someone who never played one: the first levels must not stop him.
inline PlayerModel FirstTimePlayer() {
    return {"first-time", 0.45f, 18.0f, true, 0.25f};
}

// How the check runs.
struct Settings {
    // The typical player first, then the first-time one.
    std::vector<PlayerModel> models = {TypicalPlayer(), FirstTimePlayer()};
    // Tries of each model per template, seeded 1..seeds.
    int seeds = 12;
    // False: the templates alone, without the player models and the curve.
    bool curve = true;
    // Child processes at a time; 0: two per core (a child mostly waits on its clock).
    int jobs = 0;
    // Where the curve's figures go (JSON, drawn by tools/curve_chart.py); empty: nowhere.
    std::string data;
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

// The curve the templates follow, in attempts per level.
// The first-time player: at most this many on each of the first levels, and on the ones after.
constexpr int FIRST_TIME_EASY_LEVELS = 5;
constexpr double FIRST_TIME_EASY_MAX = 1.2;
constexpr int FIRST_TIME_LEVELS = 10;
constexpr double FIRST_TIME_MAX = 2.0;
// The typical player: the mean over each band of levels lies in its range.
struct Band {
    int first, last;
    double low, high;
};
constexpr Band BANDS[] = {{1, 10, 1.1, 1.5}, {11, 25, 1.4, 2.2}, {26, 40, 1.7, 2.8}};
constexpr int EASY_LEVELS = 10;            // no level marked hard or relief in the first ones;
constexpr double HARD_MIN_ATTEMPTS = 3.0;  // a level marked hard takes 3 to 5 attempts,
constexpr double MAX_ATTEMPTS = 5.0;       // no level more;
constexpr int HARD_SPACING_MIN = 8;        // one every 8..10 levels after the first ones,
constexpr int HARD_SPACING_MAX = 10;
constexpr int RELIEF_LEVELS = 2;             // followed by two marked relief
constexpr double RELIEF_MAX_ATTEMPTS = 1.5;  // that take at most this many.
// Seconds the villain or an aiming officer may be out of the camera's sight at a time.
constexpr double MAX_HIDDEN_SECONDS = 0.2;

// What keeps the figures (one per template, in template order from 1, for the typical and
// the first-time player) off the curve, one line each; empty when they follow it.
std::vector<std::string> CurveProblems(const std::vector<Figures>& typical,
                                       const std::vector<Figures>& firstTime);

// The figures as JSON for the chart: per template its number, mark, and per model its wins,
// tries, attempts and mean closest call; with the goals. Empty, or what went wrong.
std::string WriteCurveData(const std::vector<PlayerModel>& models,
                           const std::vector<std::vector<Figures>>& figures,
                           const std::filesystem::path& file);

}  // namespace level_check

// --check-levels: plays every level template headless: once with the built-in player, past
// the tutorial once with a player who only taps to start, and `seeds` times with each
// player model of `settings`. Prints one row per template and the curve's problems, and
// returns non-zero when a template cannot be won by the built-in player, is won without
// steering, loses the villain or an aiming officer from the camera's sight for more than
// MAX_HIDDEN_SECONDS, or the figures leave the curve.
int RunLevelCheck(const engine::Options& options, const level_check::Settings& settings);
