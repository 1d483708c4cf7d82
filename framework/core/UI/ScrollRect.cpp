/*
 * Scrolls a named child vertically inside this object's rectangle. The offset is the content's
 * anchored y, from 0 at the top to ScrollRange at the end, and both dragging and
 * SetNormalizedPosition go through SetOffset, which clamps it. OnFrame records where a press
 * began, then derives the offset from the total travel.
 */
#include "framework/core/UI/ScrollRect.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiTree.h"

using engine::Input;
using engine::Vec2;

void ScrollRect::Read(engine::FieldReader& r) {
    r.Optional("content", content);
}

void ScrollRect::OnFirstRun() {
    if (!ContentRect())
        engine::Log::Error("ScrollRect " + Obj()->GetPath() + ": no child \"" + content +
                           "\" with a rectangle to scroll");
}

engine::UiRect* ScrollRect::ContentRect() const {
    engine::SceneObject* o = Obj()->Find(content);
    return o ? o->GetComponent<engine::UiRect>() : nullptr;
}

float ScrollRect::ScrollRange() const {
    engine::UiRect* rect = ContentRect();
    if (!rect) return 0;
    const float view = engine::RectSizeOf(Obj()).y;
    const float length = engine::RectSizeOf(rect->Obj()).y;
    return std::max(0.0f, length - view);
}

void ScrollRect::SetOffset(float offset) {
    engine::UiRect* rect = ContentRect();
    if (!rect) return;
    Vec2 p = rect->AnchoredPosition();
    p.y = std::clamp(offset, 0.0f, ScrollRange());
    rect->SetAnchoredPosition(p);
}

// Here 1 is the top and 0 the end: with a range of 900, y = 0.25 gives an offset of 675. x is
// ignored.
void ScrollRect::SetNormalizedPosition(Vec2 position) {
    SetOffset((1 - std::clamp(position.y, 0.0f, 1.0f)) * ScrollRange());
}

Vec2 ScrollRect::GetNormalizedPosition() const {
    engine::UiRect* rect = ContentRect();
    const float range = ScrollRange();
    // Content that fits counts as being at the top, which also avoids dividing by zero.
    if (!rect || range <= 0) return {0, 1};
    return {0, 1 - std::clamp(rect->AnchoredPosition().y / range, 0.0f, 1.0f)};
}

bool ScrollRect::PressIsOnList(Vec2 p) const {
    // Only presses that reach the list itself: a pop-up or a bar drawn over it keeps them.
    auto hits = engine::RaycastUi(p);
    if (hits.empty()) return false;
    // A hit on a row or anything else inside the list counts, through its ancestors.
    for (const engine::SceneObject* o = hits.front(); o; o = o->GetParent())
        if (o == Obj()) return true;
    return false;
}

void ScrollRect::OnFrame() {
    const Vec2 p = Input::PointerPosition();
    if (Input::PointerDown() && PressIsOnList(p)) {
        engine::UiRect* rect = ContentRect();
        pressing_ = rect != nullptr;
        dragging_ = false;
        pressPosition_ = p;
        startOffset_ = rect ? rect->AnchoredPosition().y : 0;
    }
    if (!pressing_) return;
    // The press ended without a release being seen here, so the drag is dropped.
    if (!Input::PointerHeld() && !Input::PointerUp()) {
        pressing_ = dragging_ = false;
        return;
    }
    if (!dragging_ &&
        (p - pressPosition_).Length() > static_cast<float>(engine::UiInput::DragThreshold()))
        dragging_ = true;
    if (dragging_) {
        engine::UiFrame frame;
        // Pointer travel is in screen pixels and the offset in layout units: at a scale of 2, 100
        // pixels scroll 50 units.
        const float scale =
            engine::ComputeUiFrame(Obj(), frame) && frame.scale.y > 0 ? frame.scale.y : 1.0f;
        // Dragging up moves the content up, towards its end.
        SetOffset(startOffset_ + (p.y - pressPosition_.y) / scale);
    }
    // Comes last so that movement in the release frame still scrolls.
    if (Input::PointerUp()) pressing_ = dragging_ = false;
}
