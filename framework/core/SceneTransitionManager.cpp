/*
 * Moves the game between scenes and levels behind a full-screen overlay. Each public transition
 * stops the running one and starts a coroutine, so one sequence at a time drives the overlay. A
 * sequence covers the screen, does its work, then fades the overlay out; the fade is a separate
 * routine with its own handle. Once the game scene is loaded or restarted, the Init event triggers
 * the bookkeeping that decides whether to collect memory.
 */
#include "framework/core/SceneTransitionManager.h"

#include <malloc.h>

#include <cmath>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "framework/core/ResourceManager.h"

using engine::Routine;
using engine::Time;

namespace {
double Now() {
    return Time::RealTimeSinceStartup();
}
}  // namespace

std::string SceneTransitionManager::SceneName(Scene s) {
    switch (s) {
        case Scene::NONE:
            return "None";
        case Scene::STARTUP:
            return "StartupScene";
        case Scene::GAME:
            return "GameScene";
    }
    return "undefined";
}

// Unknown names give NONE, which SceneBookkeeping counts like the game scene.
SceneTransitionManager::Scene SceneTransitionManager::SceneFromName(const std::string& name) {
    if (name == "StartupScene") return Scene::STARTUP;
    if (name == "GameScene") return Scene::GAME;
    return Scene::NONE;
}

void SceneTransitionManager::OnFirstRun() {
    SceneBookkeeping();
    engine::SceneObject* other = engine::World::Get().ActiveScene()->FindRoot("Other");
    engine::SceneObject* o = other ? other->FindOrNull("SceneTransitionOverlay") : nullptr;
    if (o) {
        // Made a root first, so that it does not go with its parent when the boot scene is
        // unloaded.
        o->SetParent(nullptr);
        o->KeepAcrossLoads();
        o->SetActive(true);
        overlay = o->GetComponent<engine::OpacityGroup>();
        overlayCanvas = o->GetComponent<engine::UiRoot>();
        overlayImage = o->GetComponent<engine::Image>();
    }
    if (!overlay)
        engine::Log::Error(
            "SceneTransitionManager: no \"Other/SceneTransitionOverlay\" with an "
            "OpacityGroup in the boot scene; transitions run without an overlay");
    EventManager::instance->AddListener<Events::Core::Init>(Obj(), [this] { SceneBookkeeping(); });
}

void SceneTransitionManager::SceneBookkeeping() {
    currentScene = SceneFromName(engine::SceneLoader::ActiveSceneName());
    sceneStartTime = Now();
    if (currentScene == Scene::STARTUP) return;
    // The first game load only counts. The second (count 1) collects only if 60 seconds have
    // passed since the last collection, the third (count 2) collects in any case, and so on by
    // turns.
    if (gameSceneLoadCount > 0) {
        if (gameSceneLoadCount % GAME_SCENE_GARBAGE_COLLECT_LOAD_INTERVAL == 0) {
            CollectGarbage();
        } else if (Now() - lastGarbageCollectionTime >= GAME_SCENE_GARBAGE_COLLECTION_INTERVAL) {
            CollectGarbage();
        }
    }
    ++gameSceneLoadCount;
}

void SceneTransitionManager::CollectGarbage() {
    // Hands freed memory back to the system between levels.
    malloc_trim(0);
    ++garbageCollections;
    lastGarbageCollectionTime = Now();
}

bool SceneTransitionManager::IsTransitioning() const {
    // The handle keeps its value after a routine ends by itself, so it is not enough alone.
    return transition_ && IsRoutineRunning(transition_);
}

// A fade already under way keeps going until the next FadeOverlay replaces it.
void SceneTransitionManager::StopTransition() {
    if (transition_) StopRoutine(transition_);
    transition_ = 0;
}

void SceneTransitionManager::ColourOverlay(engine::Color c) {
    if (overlayImage) overlayImage->color = {c.r, c.g, c.b, 1};
    if (overlay) overlay->alpha = 1;
}

void SceneTransitionManager::FadeOverlay(float target, std::function<void()> onComplete) {
    if (overlayCanvas && !overlayCanvas->IsEnabled()) overlayCanvas->SetEnabled(true);
    if (fade_) StopRoutine(fade_);  // its completion action never runs
    fade_ = StartRoutine(FadeRoutine(target, std::move(onComplete)));
}

Routine SceneTransitionManager::FadeRoutine(float target, std::function<void()> onComplete) {
    // Without an overlay the start equals the target, so the fade ends after one frame and
    // onComplete still runs. With one, going from 1 to 0 at speed 4 takes 0.25 seconds, and from
    // 0.5 half that.
    float start = overlay ? overlay->alpha : target;
    // Linear, in unscaled time: the game's time scale never slows the overlay.
    double duration = std::fabs(start - target) / OVERLAY_ALPHA_CHANGE_SPEED;
    double elapsed = 0;
    while (true) {
        co_await engine::NextFrame();
        elapsed += Time::UnscaledDeltaTime();
        float t = duration <= 0 ? 1.0f : static_cast<float>(std::min(1.0, elapsed / duration));
        if (overlay) overlay->alpha = start + (target - start) * t;
        if (t >= 1.0f) break;
    }
    // Cleared before onComplete, so a fade started there does not stop this routine.
    fade_ = 0;
    if (target == 0 && overlayCanvas) overlayCanvas->SetEnabled(false);
    if (onComplete) onComplete();
}

void SceneTransitionManager::TransitionFromStartupSceneToGameScene() {
    StopTransition();
    transition_ = StartRoutine(BootToGame());
}

void SceneTransitionManager::RestartGameScene() {
    StopTransition();
    transition_ = StartRoutine(Restart());
}

void SceneTransitionManager::CustomTransition(std::function<void()> action) {
    StopTransition();
    transition_ = StartRoutine(Custom(std::move(action)));
}

Routine SceneTransitionManager::BootToGame() {
    sceneLoadProgress = 0;
    engine::Camera* cam = engine::Camera::Main();
    ColourOverlay(cam ? cam->backgroundColor : engine::Color::Black());
    FadeOverlay(0);
    // Waits 0.25 seconds for the fade plus 0.15 before loading starts.
    co_await engine::RealSeconds(1.0 / OVERLAY_ALPHA_CHANGE_SPEED + LOADING_SCREEN_LOAD_DELAY);

    double mainStart = Now();
    ResourceManager* rm = ResourceManager::instance;
    if (rm) {
        // An old true could end the wait below before the new run has emptied the queue.
        rm->loadingDone = false;
        rm->StartLoadingRun();
        co_await engine::Until([rm, mainStart] {
            return rm->IsLoadingDone() && Now() - mainStart >= LOADING_SCREEN_MIN_MAIN_DURATION;
        });
    }

    auto load = engine::SceneLoader::LoadAsync("GameScene");
    load->AllowActivation(false);
    // With activation held back, 0.9 counts as loaded; scaling turns 0.45 into 0.5.
    while (load->Progress() < 0.9f) {
        sceneLoadProgress = load->Progress() / 0.9f;
        co_await engine::NextFrame();
    }
    sceneLoadProgress = 1;
    co_await engine::RealSeconds(LOADING_SCREEN_END_DELAY);

    ColourOverlay(App::GetTransitionColor());
    // Alpha is already 1, so this fade has no distance to cover; the call is needed to enable the
    // canvas again, which the fade to 0 disabled.
    FadeOverlay(1);
    co_await engine::RealSeconds(1.0 / OVERLAY_ALPHA_CHANGE_SPEED);

    load->AllowActivation(true);
    while (!load->IsDone()) co_await engine::NextFrame();
    // On a failed load neither PreInit nor Init is raised, and the overlay stays up.
    if (!load->Error().empty()) co_return;  // reported as fatal by the loader

    lastGarbageCollectionTime = Now();
    EventManager::instance->Call<Events::Core::PreInit>();
    // Init comes one frame after PreInit.
    co_await engine::NextFrame();
    EventManager::instance->Call<Events::Core::Init>();
    if (extraSceneLoadDelay > 0)
        co_await engine::RealSeconds(extraSceneLoadDelay);
    else
        co_await engine::NextFrame();
    FadeOverlay(0);
}

Routine SceneTransitionManager::Restart() {
    restartFadeDone_ = false;
    FadeOverlay(1, [this] { restartFadeDone_ = true; });
    // The flag is set only by the fade's completion; another fade started meanwhile would replace
    // it and leave this wait unfinished.
    co_await engine::Until([this] { return restartFadeDone_; });
    co_await engine::NextFrame();
    // End comes before PreInit because it empties the runtime queue; actions queued by PreInit
    // listeners then survive.
    EventManager::instance->Call<Events::Core::End>();
    EventManager::instance->Call<Events::Core::PreInit>();
    // Init comes one frame after PreInit.
    co_await engine::NextFrame();
    EventManager::instance->Call<Events::Core::Init>();
    if (extraSceneLoadDelay > 0)
        co_await engine::RealSeconds(extraSceneLoadDelay);
    else
        co_await engine::NextFrame();
    FadeOverlay(0);
}

Routine SceneTransitionManager::Custom(std::function<void()> action) {
    FadeOverlay(1);
    // A fade from 0 to 1 takes the same 0.25 seconds, so the action runs behind a full overlay.
    co_await engine::RealSeconds(1.0 / OVERLAY_ALPHA_CHANGE_SPEED);
    if (action) action();
    co_await engine::NextFrame();
    FadeOverlay(0);
}
