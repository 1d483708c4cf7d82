#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Services.h"

// The boot scene's start-up: display settings, the framework's preparation steps, and the
// hand-over to the transition that runs the loading queue and loads the game scene.
class StartupManager : public engine::Component {
public:
    static inline engine::PerWorld<bool> initialized;
    static bool IsInitialized() { return initialized.Get(); }

    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;

    // The default shader-variant collection to prepare at boot; empty for none.
    std::string shaderVariantCollection;

    // Label of the tweening library's set-up step.
    static constexpr const char* TWEENS_STEP = "Tweens";

private:
    engine::Routine Boot();
};
