/*
 * Switches components on and off, and passes routine and destruction requests on to the current
 * World. SetEnabled runs a hook only when the effective state changes, tracked by enabledCalled,
 * which SceneObject also updates when activity changes.
 */
#include "engine/core/Component.h"

#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    SceneObject::NoteStructureChange();
    if (enabled) World::Get().NoteActivityChanged();
    // Until the created hook has run, or while the World is building, only the flag is recorded
    // and no hook runs here.
    if (!createdCalled || World::Get().Building()) return;
    bool active = sceneObject_ && sceneObject_->ActiveInHierarchy();
    if (enabled && active && !enabledCalled) {
        // Set before the hook, so a hook that disables its own component still gets the matching
        // disabled call.
        enabledCalled = true;
        World::RunHook(this, "enabled", [this] { OnEnabled(); });
    } else if (!enabled && enabledCalled) {
        enabledCalled = false;
        StopAllRoutines();
        World::RunHook(this, "disabled", [this] { OnDisabled(); });
    }
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && sceneObject_ && sceneObject_->ActiveInHierarchy();
}

std::string Component::ToString() const {
    return (sceneObject_ ? sceneObject_->GetName() : GetName()) + " (" + TypeName() + ")";
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return World::Get().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    World::Get().Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    World::Get().Routines().StopAll(this);
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
    return World::Get().Routines().IsRunning(handle);
}

void Component::Destroy() {
    World::Get().RequestDestroy(this);
}

}  // namespace engine
