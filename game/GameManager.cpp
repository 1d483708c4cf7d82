/*
 * Holds the state of the running try and changes it through SetState, driven by bus events: Init
 * makes the level ready, Start and Revive set it playing, Win and Fail end it. OnFrame raises
 * Start itself on a press that is free to begin the level, so a touch takes the same event path as
 * any other start. Skipping and restarting both end in a scene restart through
 * SceneTransitionManager. The event and message managers must exist before OnFirstRun, which
 * subscribes through them.
 */
#include "game/GameManager.h"

#include "engine/content/FieldReader.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "engine/time/Time.h"
#include "engine/ui/UiInput.h"
#include "framework/core/EventManager.h"
#include "framework/core/SceneTransitionManager.h"
#include "framework/core/SfxManager.h"
#include "framework/core/VibrationManager.h"
#include "game/Level.h"
#include "game/LevelGenerator.h"
#include "game/UiManager.h"
#include "game/VillainController.h"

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
    // Reached by a value outside the enum, such as one cast from another integer.
    return "undefined";
}

void GameManager::Read(engine::FieldReader& r) {
    r.OptionalRef("confetti", confetti);
}

void GameManager::OnFirstRun() {
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::PreInit>(this, [this] { SetState(State::LOADING); });
    bus->AddListener<Events::Core::Init>(this, [this] {
        SetState(State::READY_TO_PLAY);
        sounds_.Reset();
        StopAllRoutines();
        // A new try begins at normal speed, whatever time scale the last one ended with.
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
    BurstConfetti();
    VibrationManager::Win();
}

void GameManager::BurstConfetti() {
    if (!confetti) return;
    Level* level = LevelGenerator::instance ? LevelGenerator::instance->CurrentLevel() : nullptr;
    VillainController* villain = level ? level->Villain() : nullptr;
    // With the villain at (0, 0, 10) the burst comes from (0, 2.2, 9.5). Without a level or a
    // villain the emitter bursts where it already stands.
    if (villain) confetti->Obj()->SetPosition(villain->Obj()->Position() + CONFETTI_ABOVE);
    confetti->Emit(confetti->burst);
}

void GameManager::OnFail() {
    SetState(State::FAILED);
    GameSounds::Play("fail");
    VibrationManager::Fail();
}

void GameManager::OnFrame() {
    if (state == State::PLAYING) sounds_.Update();
    // A press that went down on the UI stays the UI's even when the element it hit closed
    // within the same frame (a quick click on a touchpad).
    if (state == State::READY_TO_PLAY && engine::Input::PointerDown() &&
        !engine::UiInput::PressBeganOnUi() && !UiManager::IsPointerOverSceneObject() &&
        (!UiManager::instance || UiManager::instance->CanStartGame()))
        EventManager::instance->Call<Start>();
    // Checked in every state. The UI has the first say, and the app goes to the background when
    // there is no UiManager or it declines the press.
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
    // OnWin listens to this event too, so a skipped level gets the same state, sounds and confetti
    // as a played win.
    EventManager::instance->Call(Win(0, false, 0));
    if (auto* transitions = SceneTransitionManager::instance) transitions->RestartGameScene();
}

void GameManager::RestartLevel() {
    if (auto* transitions = SceneTransitionManager::instance) transitions->RestartGameScene();
}
