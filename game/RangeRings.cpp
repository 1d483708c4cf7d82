/*
 * Sets the fill of each officer's range ring by how near the villain is. OnFirstRun collects the
 * officers once, and OnFrame first picks the focus and then writes all the fills, because a ring's
 * value depends on the final choice.
 */
#include "game/RangeRings.h"

#include "engine/render/RenderComponents.h"
#include "game/PoliceController.h"
#include "game/VillainController.h"

namespace {
engine::SpriteRenderer* RingOf(const PoliceController* officer) {
    engine::SceneObject* range = officer ? officer->range.Get() : nullptr;
    return range ? range->GetComponent<engine::SpriteRenderer>() : nullptr;
}
}  // namespace

void RangeRings::OnFirstRun() {
    // The level's officers are its children for its whole life.
    for (PoliceController* officer : Obj()->GetComponentsInChildren<PoliceController>(true))
        officers_.emplace_back(officer);
}

void RangeRings::OnFrame() {
    const VillainController* villain = VillainController::Current();
    // Without a villain the rings keep their last fill.
    if (!villain) return;
    const engine::Vec3 at = villain->Obj()->Position();
    const PoliceController* focus = nullptr;
    float nearest = 0;
    for (const auto& ref : officers_) {
        const PoliceController* officer = ref.Get();
        // An officer without a ring can't be the focus, or he would dim the others with none lit.
        if (!officer || !RingOf(officer) || !officer->IsInRange(at)) continue;
        const float d = engine::Vec3::Distance(officer->Obj()->Position(), at);
        // On equal distance the earlier officer stays the focus.
        if (!focus || d < nearest) focus = officer, nearest = d;
    }
    for (const auto& ref : officers_)
        if (engine::SpriteRenderer* ring = RingOf(ref.Get()))
            ring->material.SetFloat("_Fill", !focus ? NONE : ref.Get() == focus ? FOCUSED : OTHERS);
}
