/*
 * Places a row of children by writing their horizontal anchors and positions, then remembers the
 * outcome so that later frames can skip the work. After a frame, a fresh snapshot is compared with
 * the one from the last arrangement, and a difference starts a new arrangement. Both snapshots are
 * vectors held by the component, so refilling them reuses their storage.
 */
#include "engine/ui/UiLayoutGroup.h"

#include "engine/content/Content.h"
#include "engine/ui/UiRect.h"

namespace engine {

void HorizontalLayout::Read(FieldReader& r) {
    r.Optional("spacing", spacing);
}

void HorizontalLayout::Capture(std::vector<Placed>& out) const {
    out.clear();
    for (size_t i = 0; i < Obj()->ChildCount(); ++i) {
        SceneObject* c = Obj()->GetChild(i);
        auto* r = c->GetComponent<UiRect>();
        bool laidOut = r && c->ActiveSelf() && !c->IsDestroyed();
        if (!laidOut) {
            // Children left out of the row get an entry too, so activating or reordering one makes
            // the snapshots differ.
            out.push_back({c, false, 0, 0, 0, 0, 0});
            continue;
        }
        out.push_back({c, true, r->sizeDelta.x, r->pivot.x, r->anchorMin.x, r->anchorMax.x,
                       r->AnchoredPosition().x});
    }
}

void HorizontalLayout::OnAfterFrame() {
    Capture(seen_);
    if (seen_ == placed_ && spacing == placedSpacing_) return;
    Arrange();
}

void HorizontalLayout::Arrange() {
    // Two passes over the children instead of a list: no allocation when it runs.
    auto laidOut = [](SceneObject* c) -> UiRect* {
        auto* r = c->GetComponent<UiRect>();
        return r && c->ActiveSelf() && !c->IsDestroyed() ? r : nullptr;
    };
    float total = 0;
    size_t count = 0;
    for (size_t i = 0; i < Obj()->ChildCount(); ++i)
        if (UiRect* r = laidOut(Obj()->GetChild(i))) {
            total += r->Size().x;
            ++count;
        }
    if (count == 0) {
        Capture(placed_);
        placedSpacing_ = spacing;
        return;
    }
    total += spacing * static_cast<float>(count - 1);
    // Widths 100, 50 and 100 with spacing 10 total 270, so x starts at -135; with centred pivots
    // the children land at -85, 0 and 85.
    float x = -total * 0.5f;
    bool stretched = false;
    for (size_t i = 0; i < Obj()->ChildCount(); ++i) {
        UiRect* r = laidOut(Obj()->GetChild(i));
        if (!r) continue;
        float w = r->Size().x;
        stretched |= r->anchorMin.x != r->anchorMax.x;
        r->anchorMin.x = r->anchorMax.x = 0.5f;
        r->SetAnchoredPosition({x + w * r->pivot.x, r->AnchoredPosition().y});
        x += w + spacing;
    }
    // A width measured with stretched anchors changes now that they meet: arrange again.
    if (stretched) {
        // An empty snapshot cannot equal the next one, which holds a child, so the next
        // OnAfterFrame arranges with the new widths.
        placed_.clear();
        return;
    }
    Capture(placed_);
    placedSpacing_ = spacing;
}

}  // namespace engine
