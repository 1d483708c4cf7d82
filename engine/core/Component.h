#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"

namespace engine {

class FieldReader;

// A behaviour attached to a scene object. The frame loop calls the hooks in creation
// order: created (once, when attached or when its template finished building), first run
// (once, before its first frame), frame, after frame, fixed step, enabled, disabled,
// destroyed.
class Component : public Object {
public:
    ~Component() override;

    SceneObject* GetSceneObject() const { return sceneObject_; }
    // Shorthand for the scene object, as most code wants it.
    SceneObject* Obj() const { return sceneObject_; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    std::string ToString() const;

    // Reads the authored fields of this component from content.
    virtual void Read(FieldReader&) {}

    virtual void OnCreated() {}
    virtual void OnFirstRun() {}
    // The empty frame-loop hooks note that this component's type has none of its own, so
    // the frame loop stops calling it there (overrides must not call these).
    virtual void OnFrame() { lacksHooks |= kFrameHook; }
    virtual void OnAfterFrame() { lacksHooks |= kAfterFrameHook; }
    virtual void OnFixedStep() { lacksHooks |= kFixedStepHook; }
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}

    // Runs the routine now until it first waits; it dies with this component or when
    // the component's object goes inactive.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const;

    void Destroy();

    // For bases that keep track of their instances: run just before the created hook and
    // just after the destroyed hook.
    virtual void BeforeCreated() {}
    virtual void AfterDestroyed() {}

    // --- frame loop bookkeeping
    bool createdCalled = false;
    bool firstRunDone = false;
    bool enabledCalled = false;  // OnEnabled was the last of the two hooks called
    static constexpr unsigned kFrameHook = 1, kAfterFrameHook = 2, kFixedStepHook = 4;
    unsigned lacksHooks = 0;  // hooks found empty when called
    uint64_t attachOrder = 0;  // when it was attached: the frame loop runs hooks in this order
    // A number the layer defining a component type gives it (its subclasses keep it), so hot
    // loops find their components without dynamic_cast; 0 for none.
    uint8_t kindTag = 0;

protected:
    Component() = default;

private:
    friend class SceneObject;
    SceneObject* sceneObject_ = nullptr;
    bool enabled_ = true;
};

}  // namespace engine
