#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"

// Keeps the one game state of the running level and moves it on the bus's events; turns
// the first touch on a ready level into Start and handles the back button.
class GameManager : public SingleInstance<GameManager> {
public:
    enum class State : int32_t {
        NONE = 0,
        LOADING = 1,
        PLAYING = 2,
        PAUSED = 3,
        WON = 4,
        FAILED = 5,
        READY_TO_PLAY = 6
    };
    static const char* StateName(State s);

    void OnFirstRun() override;
    void OnFrame() override;

    State GetState() const { return state; }

    // SkipLevel: the current level counts as won, then the next one is built.
    void SkipLevel();
    // Restart: the current level starts again.
    void RestartLevel();

    State state = State::NONE;

private:
    void SetState(State s);
    void OnWin();
    void OnFail();
};
