/*
 * Turns clicks on buttons and toggles into calls: authored bindings run first, then listeners
 * added by code. Clicks are dropped unless the control is active and interactable, while Press and
 * SetIsOn called directly skip that check. Any handler may destroy the control, so a Ref to it is
 * tested before each call.
 */
#include "engine/ui/UiControls.h"

#include "engine/content/Content.h"
#include "engine/ui/UiBasics.h"

namespace engine {

void Selectable::Read(FieldReader& r) {
    r.Optional("interactable", interactable);
}

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    // Starts at the control's own object, so a group beside it counts too.
    for (const SceneObject* o = Obj(); o; o = o->GetParent())
        if (auto* g = o->GetComponent<OpacityGroup>(); g && !g->interactable) return false;
    return true;
}

void Button::Read(FieldReader& r) {
    Selectable::Read(r);
    ReadBindings(r, "onClick", onClickBindings);
}

void Button::OnPointerClick(const PointerEvent&) {
    if (IsActiveAndEnabled() && IsInteractable()) Press();
}

void Button::Press() {
    Ref<Button> self(this);
    // Copied: a handler may rebuild the bindings.
    auto bindings = onClickBindings;
    for (auto& b : bindings) {
        if (!self) return;
        b.Invoke(Obj());
    }
    onClick.InvokeWhile([&self] { return static_cast<bool>(self); });
}

void Toggle::Read(FieldReader& r) {
    Selectable::Read(r);
    r.Optional("isOn", isOn);
    ReadBindings(r, "onValueChanged", onValueChangedBindings);
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (IsActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn);
}

void Toggle::SetIsOn(bool on) {
    if (isOn == on) return;
    // Stored before notifying, so handlers read the new value and setting the same value again
    // from one returns at once.
    isOn = on;
    Ref<Toggle> self(this);
    auto bindings = onValueChangedBindings;
    for (auto& b : bindings) {
        if (!self) return;
        b.Invoke(Obj(), on);
    }
    onValueChanged.InvokeWhile([&self] { return static_cast<bool>(self); }, on);
}

}  // namespace engine
