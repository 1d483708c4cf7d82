#pragma once

#include "engine/core/Component.h"
#include "framework/core/ReusableObject.h"

// A gem placed in a level; the villain picks it up when he passes it.
class GemController : public ReusableObject {
public:
    void OnCreated() override;
    void OnEnabled() override { destroyed = false; }
    void OnStart() override;
    // Hides the gem and plays its pickup effect; false when it was already picked up.
    bool Collect();

    engine::Ref<engine::SceneObject> model;
    engine::Ref<engine::SceneObject> collectEffect;
    bool destroyed = false;

private:
    void ShowWhole();
};
