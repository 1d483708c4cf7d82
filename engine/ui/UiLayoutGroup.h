#pragma once

#include "engine/core/Component.h"

namespace engine {

// Lines up the active children side by side, left to right in child order, centred on the
// rectangle, with `spacing` units between them. Only the horizontal position is set; each
// child keeps its own vertical placement.
class HorizontalLayout : public Component {
public:
    void Read(FieldReader& r) override;
    void OnFirstRun() override { Arrange(); }
    void OnAfterFrame() override { Arrange(); }
    void Arrange();

    float spacing = 0;
};

}  // namespace engine
