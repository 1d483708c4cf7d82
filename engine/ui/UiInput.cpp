/*
 * Polls the pointer once per frame and turns it into down, up and click calls on UI components. A
 * press picks its target objects by raycast and holds them as Refs until release, so an object
 * destroyed in between simply gets no event. Movement in between can turn the press into a drag,
 * which rules out the click.
 */
#include "engine/ui/UiInput.h"

#include "engine/input/Input.h"
#include "engine/ui/UiTree.h"

namespace engine {

namespace {
template <class H>
SceneObject* NearestWith(SceneObject* o) {
    for (; o; o = o->GetParent())
        for (auto& c : o->Components())
            if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return o;
    return nullptr;
}

template <class H, class Fn>
void Send(SceneObject* o, Fn&& fn) {
    if (!o) return;
    // Collected before any call, because a handler may add, remove or destroy components while the
    // object's list is being walked.
    std::vector<Ref<Component>> targets;
    for (auto& c : o->Components())
        if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
    for (auto& t : targets)
        if (Component* c = t.Get()) fn(dynamic_cast<H*>(c));
}
}  // namespace

UiInput& UiInput::Get() {
    return WorldServices().Get<UiInput>();
}

void UiInput::Install() {
    World& w = World::Get();
    // Removing first keeps a repeated Install from running the system twice per frame.
    w.RemoveSystem(&Get());
    w.AddSystem(Phase::BeginFrame, &Get());
}

bool UiInput::IsPointerOverUiObject(Vec2 p) {
    return !RaycastUi(p).empty();
}

SceneObject* UiInput::PressTargetAt(Vec2 p) {
    auto hits = RaycastUi(p);
    if (hits.empty()) return nullptr;
    // An object with only an up handler is passed over.
    for (SceneObject* o = hits.front(); o; o = o->GetParent())
        for (auto& c : o->Components())
            if (c->IsActiveAndEnabled() && (dynamic_cast<PointerClickHandler*>(c.get()) ||
                                            dynamic_cast<PointerDownHandler*>(c.get())))
                return o;
    return nullptr;
}

void UiInput::Reset() {
    dragThreshold_ = DEFAULT_DRAG_THRESHOLD;
    selected_.Reset();
    downTarget_.Reset();
    upTarget_.Reset();
    clickTarget_.Reset();
    pressing_ = dragged_ = false;
}

void UiInput::RunPhase(Phase) {
    Vec2 p = Input::PointerPosition();
    // Down, drag check, up: this order lets a press and release within one frame still click.
    if (Input::PointerDown()) PointerDown(p);
    // Once set, the drag stays until the next press, even if the pointer returns. At a threshold
    // of 10, moving exactly 10 pixels still clicks.
    if (pressing_ && !dragged_ &&
        (p - pressPosition_).Length() > static_cast<float>(dragThreshold_))
        dragged_ = true;
    if (Input::PointerUp() && pressing_) PointerUp(p);
}

void UiInput::PointerDown(Vec2 p) {
    auto hits = RaycastUi(p);
    SceneObject* hit = hits.empty() ? nullptr : hits.front();
    pressing_ = true;
    dragged_ = false;
    pressPosition_ = p;
    // Each event kind searches separately, so down, up and click may go to different objects.
    downTarget_ = NearestWith<PointerDownHandler>(hit);
    upTarget_ = NearestWith<PointerUpHandler>(hit);
    clickTarget_ = NearestWith<PointerClickHandler>(hit);
    // Pressing where no Selectable is found clears the selection.
    selected_ = NearestWith<Selectable>(hit);
    PointerEvent e{p, p, 0, hit, false};
    Send<PointerDownHandler>(downTarget_.Get(),
                             [&](PointerDownHandler* h) { h->OnPointerDown(e); });
}

void UiInput::PointerUp(Vec2 p) {
    pressing_ = false;
    auto hits = RaycastUi(p);
    SceneObject* hit = hits.empty() ? nullptr : hits.front();
    PointerEvent e{p, pressPosition_, 0, hit, dragged_};
    Send<PointerUpHandler>(upTarget_.Get(), [&](PointerUpHandler* h) { h->OnPointerUp(e); });
    // Looked up after the up handlers have run, since one of them may have destroyed the click
    // target.
    SceneObject* click = clickTarget_.Get();
    if (click && !dragged_ && NearestWith<PointerClickHandler>(hit) == click)
        Send<PointerClickHandler>(click, [&](PointerClickHandler* h) { h->OnPointerClick(e); });
    downTarget_.Reset();
    upTarget_.Reset();
    clickTarget_.Reset();
}

}  // namespace engine
