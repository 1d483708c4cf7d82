#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/render/RenderComponents.h"
#include "framework/core/SingleInstance.h"
#include "game/GameSounds.h"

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

    // Where the win's confetti bursts from, above the villain: in front of the camera
    // while it closes in, and clear of the car's roof.
    static constexpr engine::Vec3 CONFETTI_ABOVE{0, 2.2f, -0.5f};

    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void OnFrame() override;

    State GetState() const { return state; }

    // SkipLevel: the current level counts as won, then the next one is built.
    void SkipLevel();
    // Restart: the current level starts again.
    void RestartLevel();

    State state = State::NONE;
    // The win's confetti, burst in the frame the confetti sound plays.
    engine::Ref<engine::ParticleEmitter> confetti;

private:
    GameSounds sounds_;
    void SetState(State s);
    void OnWin();
    void OnFail();
    void BurstConfetti();
};
