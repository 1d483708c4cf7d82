#include "engine/ui/UiLayoutGroup.h"

#include "engine/content/Content.h"
#include "engine/ui/UiRect.h"

namespace engine {

void HorizontalLayout::Read(FieldReader& r) {
    r.Optional("spacing", spacing);
}

void HorizontalLayout::Arrange() {
    // Two passes over the children instead of a list: this runs every frame.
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
    if (count == 0) return;
    total += spacing * static_cast<float>(count - 1);
    float x = -total * 0.5f;
    for (size_t i = 0; i < Obj()->ChildCount(); ++i) {
        UiRect* r = laidOut(Obj()->GetChild(i));
        if (!r) continue;
        float w = r->Size().x;
        r->anchorMin.x = r->anchorMax.x = 0.5f;
        r->SetAnchoredPosition({x + w * r->pivot.x, r->AnchoredPosition().y});
        x += w + spacing;
    }
}

}  // namespace engine
