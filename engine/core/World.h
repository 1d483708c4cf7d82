#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"

namespace engine {

// A piece of the engine that runs at a fixed point of every frame (input, tweens, drawing).
class FrameSystem {
public:
    enum class Phase { BeginFrame, AfterRoutines, Render, EndOfFrame };
    virtual ~FrameSystem() = default;
    virtual void RunPhase(Phase phase) = 0;
};

// The process-wide scene world and frame loop.
//
// One frame, in order:
//   clock -> main-thread queue -> BeginFrame systems (input, script) -> first-run hooks ->
//   fixed steps -> frame hooks -> routines -> AfterRoutines systems (tweens) ->
//   after-frame hooks -> Render systems -> end-of-frame routines -> EndOfFrame systems ->
//   deferred destruction.
class World {
public:
    static World& Get();
    // Destroys every object and forgets every system; for a fresh start (tests).
    static void ResetForTests();

    Scene* ActiveScene() const { return active_.get(); }
    Scene* PersistentScene() const { return persistent_.get(); }
    // Replaces the active scene; every non-persistent object is destroyed.
    Scene* ReplaceActiveScene(std::string name);

    void SetClock(std::unique_ptr<Clock> clock) { clock_ = std::move(clock); }
    Clock* GetClock() const { return clock_.get(); }
    void AddSystem(FrameSystem::Phase phase, FrameSystem* system);
    void RemoveSystem(FrameSystem* system);

    void RunFrame();
    RoutineScheduler& Routines() { return routines_; }

    // Thread-safe: runs fn on the main thread at the start of the next frame.
    void Post(std::function<void()> fn);
    void DrainPosted();

    // --- used by SceneObject / Component
    void OnComponentAttached(Component* c);
    void RequestDestroy(SceneObject* o);
    void RequestDestroy(Component* c);
    // Defers created/enabled hooks while a template is being built.
    void BeginBuild() { ++building_; }
    void EndBuild(SceneObject* root);
    bool Building() const { return building_ > 0; }
    void RunCreatedHooks(SceneObject* root);
    // `compact` only at the end of a frame, when no hook loop is walking the list.
    void FlushDestroyed(bool compact = false);
    size_t LiveComponentCount() const;

private:
    World();
    void RunFirstRuns();

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Clock> clock_;
    std::vector<std::pair<FrameSystem::Phase, FrameSystem*>> systems_;
    std::vector<Component*> components_;  // creation order; nulled when destroyed
    std::vector<Component*> pendingFirstRun_;
    std::vector<SceneObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    int building_ = 0;
    RoutineScheduler routines_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> postedSwap_;
    double fixedAccumulator_ = 0;
};

}  // namespace engine
