#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "game/Level.h"
#include "game/autoplay/AutoPlayerChallenges.h"

namespace engine {
class Runner;
}
class VillainController;
class PoliceController;

// The built-in player (--autoplay). It plays through the touch screen like a person: taps
// to start, and with steering on drags toward the exposed officer whose gauge started
// first, freezes followers by facing them and otherwise looks where he is going. When a
// level ends it presses the button the menu shows to move on; when none leads on within
// 10 s, or a failed bonus level leads only back to itself, it says it is stuck and the run
// ends with exit code 1.
class AutoPlayer : public engine::FrameSystem {
public:
    struct Settings {
        bool steer = true;
        // Levels to play before the process quits; 0 plays on without end.
        int levels = 0;
        // One "level-check ..." line on standard output per finished level.
        bool report = false;
        // Seconds between the end of a level and leaving it, as a player reads the result.
        float nextLevelDelay = 3.0f;
        // Plays a challenge from the challenges menu after every `challengeEvery` won
        // common levels.
        bool challenges = false;
        int challengeEvery = 2;
        // A person's limits: what the player decides reaches the finger `reactionTime`
        // seconds later, and each aim is off by a normal spread of `aimNoise` degrees,
        // drawn from `seed`. 0 and 0: the player acts at once and aims true.
        float reactionTime = 0;
        float aimNoise = 0;
        int seed = 1;
        // A first-time player: minds one officer at a time (the one whose gauge runs; none
        // ahead of time) and keeps to him until he faces him; turning from one officer to
        // another takes him `switchTime` seconds more than his reaction.
        bool oneAtATime = false;
        float switchTime = 0;
        // With levels > 0: false ends the run at the last level's outcome, without
        // leaving it through its menu.
        bool leave = true;
        static Settings Load();
    };

    // What one try of a level showed.
    struct LevelReport {
        int32_t templateNumber = -1;
        std::string result = "timeout";  // "won", "failed", "timeout", "broken"
        double seconds = 0;              // from the start tap to the outcome
        float closestFollower = -1;      // -1: no following officer in the level
        float fullestGauge = 0;          // 0..1
        // Closest call: the least time in seconds an officer was from striking or firing.
        float closestCall = -1;  // -1: nobody came near
        Level::Curve curve = Level::Curve::NORMAL;
        int32_t gems = 0;
        // The longest the villain or an aiming officer was out of the camera's sight (out of
        // view or behind a building), in seconds, and when that began since the start tap.
        float longestHidden = 0;
        float longestHiddenAt = 0;
        std::string Line() const;
    };

    static constexpr int FINGER = 0;

    explicit AutoPlayer(Settings settings);
    void RunPhase(Phase phase) override;
    // -1 while playing on, else the exit code the process should end with.
    int ExitCode() const { return exitCode_; }

    // Where the player would drag to face `worldDirection` (world +x is screen right and
    // +z screen up), from `start`, staying on a screen of `screen` pixels.
    static engine::Vec2 DragPoint(engine::Vec2 start, engine::Vec3 worldDirection,
                                  engine::Vec2 screen);

private:
    void Play();
    void Steer(VillainController& villain);
    // The officer the player aims at (null: the path): `wanted` once it has been wanted
    // for the reaction time. Each aim draws a new aim error.
    PoliceController* Aimed(VillainController& villain, PoliceController* wanted);
    float DrawAimError();
    PoliceController* ChooseTarget(VillainController& villain);
    void Observe(VillainController& villain);
    void ObserveSight();
    void Finish(const char* result);
    void MaybeLeave();
    // What the menus ask of the player, in one place.
    static engine::Vec2 FreePoint();
    bool DismissDialog();
    // A full-screen ad on screen is watched and closed; true while one is.
    bool WatchAd();
    // Presses a UI button as a finger would; false when there is none to press.
    static bool Press(const std::string& uiPath);
    // One "stuck: ..." line and exit code 1; `why` (may be empty) ends the line.
    void ReportStuck(const std::string& why = "");
    void Release();

    Settings settings_;
    AutoPlayerChallenges challenges_;
    int exitCode_ = -1;
    int levelsDone_ = 0;
    bool fingerDown_ = false;
    bool tapPending_ = false;
    int readyFrames_ = 0;
    bool playing_ = false;
    bool finished_ = false;
    double startTime_ = 0;
    double finishedAt_ = 0;
    double lastPress_ = -1000;
    double noVillainSince_ = -1;
    PoliceController* target_ = nullptr;
    double targetSince_ = 0;
    LevelReport report_;
    std::vector<engine::Vec3> watched_;
    float hiddenFor_ = 0;
    // The player model: the officer (or none: the path) aimed at, the one wanted since
    // `wantedSince_`, and the error of the current aim.
    uint64_t rngState_ = 0;
    PoliceController* aimed_ = nullptr;
    PoliceController* wanted_ = nullptr;
    double wantedSince_ = 0;
    double aimedSince_ = 0;
    float aimError_ = 0;
    // The last level was a bonus level that was failed: leaving it must lead elsewhere.
    bool failedBonus_ = false;
    double lastAdFrame_ = -1;
    int backPresses_ = 0;
    double lastBackPress_ = -1;
};

// --autoplay: adds the player to the frame loop and lets it end the run.
void InstallAutoPlayer(engine::Runner& runner);
