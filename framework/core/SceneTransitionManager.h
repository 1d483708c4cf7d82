/*
 * Declares the control of scene changes and the state that other code can read from it. The three
 * transition calls start routines and return without waiting for them, so callers follow progress
 * through IsTransitioning and GetSceneLoadProgress. The extra delay is read late in a boot or
 * restart, after Init, and holds the overlay up longer.
 */
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/UiBasics.h"
#include "framework/core/SingleInstance.h"

// Owns the two scenes and the full-screen overlay that hides every change.
class SceneTransitionManager : public SingleInstance<SceneTransitionManager> {
public:
    enum class Scene : int32_t { NONE = 0, STARTUP = 1, GAME = 2 };
    static std::string SceneName(Scene s);
    static Scene SceneFromName(const std::string& name);

    // Alpha units per second, so a full fade lasts 1 / 4 = 0.25 seconds.
    static constexpr float OVERLAY_ALPHA_CHANGE_SPEED = 4.0f;
    static constexpr float LOADING_SCREEN_LOAD_DELAY = 0.15f;
    static constexpr float LOADING_SCREEN_MIN_MAIN_DURATION = 0.1f;
    static constexpr float LOADING_SCREEN_END_DELAY = 0.05f;
    static constexpr int GAME_SCENE_GARBAGE_COLLECT_LOAD_INTERVAL = 2;
    static constexpr float GAME_SCENE_GARBAGE_COLLECTION_INTERVAL = 60.0f;

    void OnFirstRun() override;

    void TransitionFromStartupSceneToGameScene();
    void RestartGameScene();
    void CustomTransition(std::function<void()> action);
    float GetSceneLoadProgress() const { return sceneLoadProgress; }
    // In seconds; it stays set for later transitions, and zero or less gives a wait of one frame.
    void SetExtraSceneLoadDelay(float delay) { extraSceneLoadDelay = delay; }
    // A transition routine of this manager is running.
    bool IsTransitioning() const;
    // Counts a forced collection (tests and traces read it).
    static inline int garbageCollections = 0;

    // These three can be empty when the boot scene lacks the overlay object, so check them before
    // use.
    engine::Ref<engine::OpacityGroup> overlay;
    engine::Ref<engine::UiRoot> overlayCanvas;
    engine::Ref<engine::Image> overlayImage;
    float extraSceneLoadDelay = 0;
    double sceneStartTime = 0;
    double lastGarbageCollectionTime = 0;
    float sceneLoadProgress = 0;
    // Rises with each bookkeeping outside the startup scene, so a restart counts as a load.
    int32_t gameSceneLoadCount = 0;
    Scene currentScene = Scene::NONE;

    // Scene bookkeeping at every Init (public for tests).
    void SceneBookkeeping();

private:
    void StopTransition();
    void FadeOverlay(float target, std::function<void()> onComplete = {});
    void ColourOverlay(engine::Color c);
    engine::Routine FadeRoutine(float target, std::function<void()> onComplete);
    engine::Routine BootToGame();
    engine::Routine Restart();
    engine::Routine Custom(std::function<void()> action);
    void CollectGarbage();

    engine::RoutineHandle transition_ = 0;
    engine::RoutineHandle fade_ = 0;
    bool restartFadeDone_ = false;
};
