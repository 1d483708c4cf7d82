/*
 * Runs one level from its template to its end. LoadLevel builds the level and places the runner,
 * Start lets OnFrame advance it, and Run raises Fail, Win and the gem events. The state changes in
 * the listeners set by OnFirstRun, not where the events are raised, so an event raised elsewhere
 * has the same effect. Positions along the track come from runnerZ, and lanes are derived from x
 * through LaneAt and LaneX.
 */
#include "LaneGame.h"

#include <algorithm>
#include <cmath>

#include "GameUi.h"
#include "engine/content/Content.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "engine/time/Time.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiScreen.h"
#include "framework/ads/AdManager.h"
#include "framework/core/EventManager.h"
#include "framework/core/SceneTransitionManager.h"
#include "framework/core/SfxManager.h"
#include "framework/core/Utils/DSceneObject.h"
#include "framework/core/VibrationManager.h"
#include "framework/progression/LevelManager.h"
#include "framework/progression/LevelTemplates.h"

using namespace Events::Progression;

namespace {
// How near (along the track) a crate or gem in the runner's lane meets it.
constexpr float REACH = 0.9f;
// Lane changes take this long to cross one lane, in seconds.
constexpr float LANE_CHANGE_SECONDS = 0.15f;
// The camera sits behind and above the runner.
constexpr engine::Vec3 CAMERA_OFFSET{0, 7, -8};
}  // namespace

void Course::Read(engine::FieldReader& r) {
    r.Optional("length", length);
    r.Optional("reward", reward);
    // Checked after the read so that a default passes the same test; Run divides by the length.
    if (length <= 0) r.Fail("length", "a track is longer than 0");
}

const char* LaneGame::StateName(State s) {
    // Indexed by the enum's value, so the names must stay in the order of State and a new state
    // needs its name at the same place.
    static const char* names[] = {"NONE", "LOADING", "READY_TO_PLAY", "PLAYING", "WON", "FAILED"};
    return names[static_cast<int>(s)];
}

// The inverse of LaneX, rounded to the nearest lane and held to the track. With 3 lanes 2 wide, x
// = 1.2 gives 0.6 + 1 = 1.6, so lane 2; x = -5 gives -1.5, which rounds to -2 and is clamped to 0.
int LaneGame::LaneAt(float x) const {
    int n = static_cast<int>(std::lround(x / laneWidth + (lanes - 1) / 2.0f));
    return std::clamp(n, 0, lanes - 1);
}

void LaneGame::Read(engine::FieldReader& r) {
    r.Optional("lanes", lanes);
    r.Optional("laneWidth", laneWidth);
    r.Optional("speed", speed);
    r.OptionalRef("camera", camera);
    if (lanes < 2) r.Fail("lanes", "a runner needs 2 lanes or more");
    // LaneAt divides by the width, so 0 must not get through.
    if (laneWidth <= 0) r.Fail("laneWidth", "lanes are wider than 0");
    if (speed <= 0) r.Fail("speed", "the runner runs faster than 0");
}

void LaneGame::SetState(State s) {
    state = s;
    if (engine::Trace::Enabled()) engine::Trace::Line(std::string("state ") + StateName(s));
}

void LaneGame::OnFirstRun() {
    CheckTemplates();
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::PreInit>(this, [this] { SetState(State::LOADING); });
    bus->AddListener<Events::Core::Init>(this, [this] { SetState(State::READY_TO_PLAY); });
    bus->AddListener<Start>(this, [this] { SetState(State::PLAYING); });
    bus->AddListener<Win>(this, [this] {
        SetState(State::WON);
        if (auto* sfx = SfxManager::instance) sfx->Play("win");
        VibrationManager::Win();
    });
    bus->AddListener<Fail>(this, [this] {
        SetState(State::FAILED);
        if (auto* sfx = SfxManager::instance) sfx->Play("fail");
        VibrationManager::Fail();
    });
    bus->AddListener<Revive>(this, [this] {
        // A second chance clears the crate that stopped the runner.
        if (hitCrate) hitCrate->SetActive(false);
        // The crate has to be inactive before play resumes: the runner still stands within REACH
        // of it, and the next frame would raise Fail again.
        SetState(State::PLAYING);
    });
    // Skipping counts as a win that pays 0. Win is raised before the scene restarts, so its
    // listeners hear of it while the scene is still there.
    bus->AddListener<SkipLevel>(this, [this] {
        if (state != State::PLAYING && state != State::READY_TO_PLAY) return;
        EventManager::instance->Call(Win(0, false, 0));
        if (auto* t = SceneTransitionManager::instance) t->RestartGameScene();
    });
    bus->AddListener<Restart>(this, [] {
        if (auto* t = SceneTransitionManager::instance) t->RestartGameScene();
    });
    bus->AddListener<LoadLevel>(
        this, std::function<void(const LoadLevel&)>([this](const LoadLevel& e) { Build(e); }));
    MessageManager::instance->Listen("IsPlaying", [this] { return state == State::PLAYING; });
}

void LaneGame::CheckTemplates() {
    // Every level the schedule can ask for reads, found at start rather than when reached.
    auto* levels = LevelManager::instance;
    // Level numbers start at 1. The loop stops at the first template that fails to read, and
    // without a LevelManager nothing is checked.
    for (int32_t n = 1; levels && n <= levels->GetCommonLevelCount(); ++n) {
        try {
            engine::Resources::LoadTemplateOutline(LevelTemplates::Path(n));
        } catch (const engine::ContentError& error) {
            engine::ReportFatalContentError(error.Line());
            return;
        }
    }
}

// Replaces the old level with the one asked for. After a fatal content error the old level is
// still removed, but no new one is built.
void LaneGame::Build(const LoadLevel& e) {
    if (level) Utils::DSceneObject::DestroySafe(level.Get());
    if (!engine::FatalContentError().empty()) return;
    const std::string path = LevelTemplates::Path(e.levelNumber);
    engine::SceneObject* built = LevelTemplates::Build(e.levelNumber);
    if (!built) return;
    // Stored before the checks below, so that the next LoadLevel also clears away a level that
    // turned out incomplete.
    level = built;
    course = built->GetComponent<Course>();
    runner = built->FindOrNull("Runner");
    if (!course || !runner) {
        engine::ReportFatalContentError("Level " + path + " could not be built: it lacks " +
                                        (course ? "a child \"Runner\"" : "a Course component"));
        return;
    }
    // The template's placing of the runner decides the starting lane and distance; the defaults in
    // the header are overwritten here.
    lane = LaneAt(runner->Position().x);
    runnerZ = runner->Position().z;
    Follow();
    if (engine::Trace::Enabled()) engine::Trace::Line("level " + path);
}

void LaneGame::OnFrame() {
    using engine::Input;
    // A press that began on the UI is the UI's.
    const bool tap = Input::PointerDown() && !engine::UiInput::PressBeganOnUi() &&
                     !engine::UiInput::IsPointerOverUiObject(Input::PointerPosition());
    // A tap either starts the level or steers, not both, so the tap that starts the run does not
    // also change lanes.
    if (tap && state == State::READY_TO_PLAY &&
        (!GameUi::instance || GameUi::instance->CanStartGame()))
        EventManager::instance->Call<Start>();
    else if (tap && state == State::PLAYING)
        Tap(Input::PointerPosition().x);
    if (state == State::PLAYING) Run(engine::Time::DeltaTime());
    // The back button closes an ad or a screen before it leaves the game.
    if (Input::BackPressed() && !AdManager::HandleBackButton() &&
        !(GameUi::instance && GameUi::instance->HandleBackButtonPress()))
        engine::Platform::Get().MoveToBackground();
}

// The exact middle of the screen counts as right. At an outer lane the clamp keeps the runner
// where it is, though the click still sounds.
void LaneGame::Tap(float x) {
    const int side = x < engine::UiScreen::Width() / 2 ? -1 : 1;
    lane = std::clamp(lane + side, 0, lanes - 1);
    if (auto* sfx = SfxManager::instance) sfx->Play("click");
}

// Moves the runner first, then tests gems, progress, crates and the end of the track against the
// new position.
void LaneGame::Run(float dt) {
    if (!runner || !course) return;
    runnerZ += speed * dt;
    engine::Vec3 p = runner->Position();
    // At 60 frames a second a lane 2 wide gives 2 / 0.15 / 60, about 0.22 a frame, so a change
    // takes about 9 frames. Snapping to targetX within one step keeps the runner from swinging
    // around it.
    const float step = laneWidth / LANE_CHANGE_SECONDS * dt;
    const float targetX = LaneX(lane);
    p.x = std::fabs(targetX - p.x) <= step ? targetX : p.x + (targetX > p.x ? step : -step);
    p.z = runnerZ;
    runner->SetPosition(p);
    Follow();
    // Compares with the lane the runner's x is in now, not the lane it is heading for: until it
    // has crossed the midline, crates in the old lane still stop it.
    auto near = [&](engine::SceneObject* o) {
        return o->ActiveSelf() && LaneAt(o->Position().x) == LaneAt(p.x) &&
               std::fabs(o->Position().z - p.z) < REACH;
    };
    if (engine::SceneObject* gems = level->FindOrNull("Gems"))
        for (size_t i = 0; i < gems->ChildCount(); ++i)
            if (engine::SceneObject* gem = gems->GetChild(i); near(gem)) {
                // The gem stays in reach for several frames; once inactive it fails near() and is
                // not counted again.
                gem->SetActive(false);
                EventManager::instance->Call(AddGems(1));
                EventManager::instance->Call(Events::UI::AddGemParticlesWorld(gem->Position(), 1));
            }
    LevelProgressChanged progress;
    progress.progress = std::clamp(runnerZ / course->length, 0.0f, 1.0f);
    EventManager::instance->Call(progress);
    if (engine::SceneObject* crates = level->FindOrNull("Crates"))
        for (size_t i = 0; i < crates->ChildCount(); ++i)
            if (near(crates->GetChild(i))) {
                hitCrate = crates->GetChild(i);
                // The percentage is cut, not rounded: 45.5 of a track of 60 gives 75. Returning
                // afterwards keeps a crash on the last stretch from also raising Win.
                EventManager::instance->Call(Fail(static_cast<int32_t>(progress.progress * 100)));
                return;
            }
    if (runnerZ >= course->length) EventManager::instance->Call(Win(course->reward, false, 0));
}

void LaneGame::Follow() {
    // Only z follows the runner; x stays 0, so lane changes do not sway the view. At runnerZ 10
    // the camera is at (0, 7, 2).
    if (camera && runner) camera->SetPosition(engine::Vec3{0, 0, runnerZ} + CAMERA_OFFSET);
}

void RegisterLaneGameComponents() {
    engine::ComponentRegistry::Register<Course>("Course");
    engine::ComponentRegistry::Register<LaneGame>("LaneGame");
}
