#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/UiActions.h"

namespace engine {

// What a pointer handler learns about a press.
struct PointerEvent {
    Vec2 position;       // screen pixels, origin bottom-left
    Vec2 pressPosition;  // where the press began
    int pointerId = 0;
    SceneObject* hit = nullptr;  // topmost UI object under the pointer, or none
    // The press moved further than the drag threshold.
    bool dragged = false;
};

// Components that take pointer events implement these (the UI input system finds them on
// the pressed object or its nearest ancestor that has one).
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEvent& e) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEvent& e) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEvent& e) = 0;
};

// A control the player can select and press.
class Selectable : public Component {
public:
    void Read(FieldReader& r) override;
    bool interactable = true;
    // Its own flag and the interactable flag of every opacity group at or above it.
    bool IsInteractable() const;
};

// Listeners added by code, removable as a group without touching authored bindings.
template <class... A>
class UiEvent {
public:
    void AddListener(std::function<void(A...)> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t Count() const { return listeners_.size(); }
    void Invoke(A... args) {
        InvokeWhile([] { return true; }, args...);
    }
    // Stops as soon as `alive` turns false (a listener destroyed the control).
    template <class G>
    void InvokeWhile(G&& alive, A... args) {
        // Copied: a listener may add or remove listeners.
        auto copy = listeners_;
        for (auto& l : copy) {
            if (!alive()) return;
            l(args...);
        }
    }

private:
    std::vector<std::function<void(A...)>> listeners_;
};

class Button : public Selectable, public PointerClickHandler {
public:
    void Read(FieldReader& r) override;
    void OnPointerClick(const PointerEvent& e) override;
    // Authored bindings first, then listeners added by code. Ignores interactability (the
    // input system checks it before calling).
    void Press();

    std::vector<UiBinding> onClickBindings;
    UiEvent<> onClick;
};

// An on/off switch flipped by a click.
class Toggle : public Selectable, public PointerClickHandler {
public:
    void Read(FieldReader& r) override;
    void OnPointerClick(const PointerEvent& e) override;

    bool IsOn() const { return isOn; }
    // Notifies when the value changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn = on; }

    bool isOn = false;
    std::vector<UiBinding> onValueChangedBindings;
    UiEvent<bool> onValueChanged;
};

}  // namespace engine
