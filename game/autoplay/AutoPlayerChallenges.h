#pragma once

#include <string>

#include "engine/math/Math.h"

// The built-in player's way through the challenges: every few won common levels it opens
// the challenges menu from the start menu, scrolls to the first challenge it has not
// finished, opens it and starts it, all through the screen like a person. A challenge it
// cannot reach (a video lock without a rewarded ad, or three failed tries) is reported once
// and left; the player goes on with common levels.
class AutoPlayerChallenges {
public:
    // `every`: common levels won between two challenges.
    explicit AutoPlayerChallenges(int every) : every_(every < 1 ? 1 : every) {}

    // Called while a level waits for its first touch; true when it acted this frame (the
    // level is not to be started now).
    bool Step();
    // A level ended; `challenge` when it was one.
    void OnLevelFinished(bool challenge, bool won);
    // Lifts a finger dragging the list (an ad came over it).
    void Release();

private:
    bool Due() const;
    bool InMenu();
    bool Drag();
    void GiveUp(int index, const std::string& why);
    int Target() const;

    int every_;
    int commonWins_ = 0;
    int failedTries_ = 0;
    int lastTarget_ = -1;
    int givenUp_ = -1;  // the challenge left for good; -1: none
    // A drag over the list in progress: frames done so far (-1: none).
    int dragFrame_ = -1;
    // Frames spent waiting for the start menu's challenges button to be pressable.
    int waited_ = 0;
    engine::Vec2 dragFrom_, dragTo_;
};
