#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Services.h"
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

// The scene world and frame loop, and the owner of every piece of state a run keeps (its
// service table). `Get()` makes one when there is none; `Destroy()` ends it with everything
// it owns, so the next `Get()` starts from nothing (a new run in tests).
//
// One frame, in order:
//   clock -> main-thread queue -> BeginFrame systems (input, script) -> first-run hooks ->
//   fixed steps -> frame hooks -> routines -> AfterRoutines systems (tweens) ->
//   after-frame hooks -> Render systems -> end-of-frame routines -> EndOfFrame systems ->
//   deferred destruction.
class World {
public:
    static World& Get();
    // The current world, or null when there is none.
    static World* Current();
    // Destroys every object (their disabled and destroyed hooks run), then every service.
    static void Destroy();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    ServiceTable& Services() { return services_; }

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

    // Runs one hook of c. An exception is logged and contained; a content error (a layout
    // missing a child it needs, say) is reported as fatal, which ends the start-up.
    template <class Fn>
    static void RunHook(Component* c, const char* hook, Fn&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            HookFailed(c, hook, e);
        }
    }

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
    // Something was enabled or switched on: components waiting for their first run may
    // be ready now.
    void NoteActivityChanged() { firstRunsDue_ = true; }
    // Moves of objects that asked to be watched (SceneObject::WatchMoves) so far.
    uint64_t WatchedMoves() const { return watchedMoves_; }
    void NoteWatchedMove() { ++watchedMoves_; }
    // Components the frame loop still calls at each hook (for tests and the bench).
    size_t FrameHookCount() const;

private:
    World();
    static void HookFailed(Component* c, const char* hook, const std::exception& e);
    void RunFirstRuns();
    // A component that had its first run joins the hook lists, in the order of attachment
    // (components that never run, parts of objects kept switched off, cost the loop nothing).
    void EnterHookLists(Component* c);
    void CloseHookListHoles();
    void RunHookList(std::vector<Component*>& list, unsigned hookBit, const char* hook,
                     void (Component::*fn)());

    // First member: destroyed last, after the scenes whose hooks may still use services.
    ServiceTable services_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Clock> clock_;
    std::vector<std::pair<FrameSystem::Phase, FrameSystem*>> systems_;
    std::vector<Component*> components_;  // creation order; nulled when destroyed
    // Per hook, in creation order: every component not yet found to lack it.
    std::vector<Component*> frameHooks_;
    std::vector<Component*> afterFrameHooks_;
    std::vector<Component*> fixedStepHooks_;
    bool hookListHoles_ = false;
    bool componentHoles_ = false;
    uint64_t attached_ = 0;
    std::vector<Component*> pendingFirstRun_;
    bool firstRunsDue_ = false;
    std::vector<SceneObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    int building_ = 0;
    RoutineScheduler routines_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> postedSwap_;
    double fixedAccumulator_ = 0;
    uint64_t watchedMoves_ = 0;
};

}  // namespace engine
