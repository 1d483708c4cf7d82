#include "game/GameManager.h"

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "engine/time/Time.h"
#include "framework/core/EventManager.h"
#include "framework/core/SceneTransitionManager.h"
#include "framework/core/SfxManager.h"
#include "framework/core/VibrationManager.h"
#include "game/UiManager.h"

using namespace Events::Progression;

const char* GameManager::StateName(State s) {
    switch (s) {
        case State::NONE:
            return "NONE";
        case State::LOADING:
            return "LOADING";
        case State::PLAYING:
            return "PLAYING";
        case State::PAUSED:
            return "PAUSED";
        case State::WON:
            return "WON";
        case State::FAILED:
            return "FAILED";
        case State::READY_TO_PLAY:
            return "READY_TO_PLAY";
    }
    return "undefined";
}

void GameManager::OnFirstRun() {
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::PreInit>(this, [this] { SetState(State::LOADING); });
    bus->AddListener<Events::Core::Init>(this, [this] {
        SetState(State::READY_TO_PLAY);
        StopAllRoutines();
        engine::Time::SetTimeScale(1);
    });
    bus->AddListener<Start>(this, [this] { SetState(State::PLAYING); });
    bus->AddListener<Win>(this, [this] { OnWin(); });
    bus->AddListener<Fail>(this, [this] { OnFail(); });
    bus->AddListener<Revive>(this, [this] { SetState(State::PLAYING); });
    bus->AddListener<Events::Progression::SkipLevel>(this, [this] { SkipLevel(); });
    bus->AddListener<Restart>(this, [this] { RestartLevel(); });
    MessageManager::instance->Listen("IsPlaying", [this] { return state == State::PLAYING; });
}

void GameManager::SetState(State s) {
    state = s;
    if (engine::Trace::Enabled()) engine::Trace::Line(std::string("state ") + StateName(s));
}

void GameManager::OnWin() {
    SetState(State::WON);
    if (auto* sfx = SfxManager::instance) {
        sfx->Play("win");
        sfx->Play("confetti-burst");
    }
    VibrationManager::Win();
}

void GameManager::OnFail() {
    SetState(State::FAILED);
    VibrationManager::Fail();
}

void GameManager::OnFrame() {
    if (state == State::READY_TO_PLAY && engine::Input::PointerDown() &&
        !UiManager::IsPointerOverSceneObject() &&
        (!UiManager::instance || UiManager::instance->CanStartGame()))
        EventManager::instance->Call<Start>();
    if (engine::Input::BackPressed()) {
        bool handled = UiManager::instance && UiManager::instance->HandleBackButtonPress();
        if (!handled) engine::Platform::Get().MoveToBackground();
    }
}

void GameManager::SkipLevel() {
    // One outcome per try: a level already won or lost, or not built yet, is not won again.
    if (state != State::PLAYING && state != State::READY_TO_PLAY) {
        engine::Log::Warning(std::string("Skipping the level is not possible now (state ") +
                             StateName(state) + ")");
        return;
    }
    EventManager::instance->Call(Win(0, false, 0));
    if (auto* transitions = SceneTransitionManager::instance) transitions->RestartGameScene();
}

void GameManager::RestartLevel() {
    if (auto* transitions = SceneTransitionManager::instance) transitions->RestartGameScene();
}
