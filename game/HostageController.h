#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/RenderComponents.h"

// The hostage the villain holds; runs free when the villain dies or wins.
class HostageController : public engine::Component {
public:
    static constexpr float DROP_DURATION = 0.45f;
    static constexpr float RUN_DURATION = 1.5f;
    static constexpr float RUN_DISTANCE = 10.0f;

    void OnFirstRun() override { Find(); }
    void Run();
    // Back in the villain's arms where the template placed him (second chance).
    void Hold(engine::SceneObject* villain);

    engine::Ref<engine::Animator> animator;

private:
    void Find();
    bool found_ = false;
    engine::Vec3 heldLocalPosition_;
    engine::Quat heldLocalRotation_;
};
