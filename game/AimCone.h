#pragma once

#include "engine/core/Component.h"

namespace engine {
class SpriteRenderer;
}

// The wedge on the ground in front of the villain that shows where he looks: it turns with
// him and shows while the level is ready or playing and he is alive, and fades out when he
// dies or wins.
class AimCone : public engine::Component {
public:
    static constexpr float FADE_PER_SECOND = 4;
    void OnFirstRun() override;
    void OnFrame() override;

private:
    engine::SpriteRenderer* sprite_ = nullptr;
    float shownAlpha_ = 0;
};
